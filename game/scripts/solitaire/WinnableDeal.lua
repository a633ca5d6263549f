-- The "winnable deals only" setting: with the player preference "winnable_only"
-- set to 1 the game plays only deals that the seed package's solver proves
-- winnable. A deal from the seed tables that is not proved winnable gives way
-- to the first numeric-seed deal, from the deal's own number on, that is.
local WinnableDeal = {}

WinnableDeal.PREF_KEY = 'winnable_only'
WinnableDeal.MAX_STATES = 200000  -- per deal; most winnable deals need far fewer
WinnableDeal.MAX_TRIES = 50       -- numbers tried before giving up

function WinnableDeal.enabled()
  local prefs = Engine and Engine.PlayerPrefs
  return prefs ~= nil and prefs.GetInt(WinnableDeal.PREF_KEY, 0) == 1
end

-- True when the solver proves the pile winnable with `drawCount`.
function WinnableDeal.proved(pile, drawCount)
  local S = SolitaireSeed
  return S ~= nil and S.KlondikeSolver ~= nil and S.KlondikeSolver.IsWinnable(pile, drawCount, WinnableDeal.MAX_STATES)
end

-- The cards of the first deal of SeedSystem.RandomSeed from `number` on that is
-- proved winnable with `drawCount`, in deal order as Klondike.new takes them
-- (suit 1..4 = clubs, diamonds, hearts, spades), and its number; nil without
-- the solver or when no deal of MAX_TRIES numbers is proved winnable.
function WinnableDeal.find(number, drawCount)
  local S = SolitaireSeed
  if not (S and S.KlondikeSolver and S.RandomPile) then return nil end
  for n = number, number + WinnableDeal.MAX_TRIES - 1 do
    local pile = S.RandomPile.Decode(n)
    if WinnableDeal.proved(pile, drawCount) then
      local cards = {}
      for i = 1, pile:Count() do
        local c = pile:Get(i)
        cards[i] = { suit = c.Suit + 1, rank = c.Rank }
      end
      return cards, n
    end
  end
  return nil
end

return WinnableDeal
