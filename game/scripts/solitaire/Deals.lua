-- Where the deal of every game comes from: the seed package, the way a released
-- game gets it. The game installs its functions on SeedSystem and calls Init,
-- which reads the seed tables the game ships (built-in resources
-- "solitaire_seed_config" and "solitaire_normal3_config", in the encrypted
-- envelope, with their version file "solitaire_seed_version"); before each
-- game it asks for the deal of its mode and draw count.
--
-- A numeric-seed game plays the deal of SeedSystem.RandomSeed(number), which is
-- the deal `seedtool deal NUMBER` prints: the player preference "deal_number"
-- asks for one (a whole number of at most 2^53 in magnitude); without a table
-- deal for the mode the game plays the deal of the clock (RandomSeed(0)).
local Constants = require 'solitaire.Constants'

local Deals = {}

Deals.PREF_NUMBER = 'deal_number'       -- text: the number of a numeric-seed game
Deals.PREF_DRAW = 'draw_count'          -- int: 1 (default) or 3
Deals.PREF_ENTERED = 'games_entered'    -- int: games started, ever
Deals.PREF_TODAY = 'games_today'        -- int: games started on the day below
Deals.PREF_TODAY_DATE = 'games_today_date'

local function prefs() return Engine.PlayerPrefs end
local function today() return os.date('%Y-%m-%d') end

function Deals.drawCount()
  return prefs().GetInt(Deals.PREF_DRAW, 1) == 3 and 3 or 1
end

-- Games started today (the day changes at local midnight).
function Deals.todayCount()
  if prefs().GetString(Deals.PREF_TODAY_DATE, '') ~= today() then return 0 end
  return prefs().GetInt(Deals.PREF_TODAY, 0)
end

function Deals.enteredCount() return prefs().GetInt(Deals.PREF_ENTERED, 0) end

-- The number of the preference "deal_number", or nil when it is not set; an
-- unusable value is an error that names it.
function Deals.fixedNumber()
  local text = prefs().GetString(Deals.PREF_NUMBER, '')
  if text == '' then return nil end
  local n = tonumber(text)
  if not n or n ~= math.floor(n) or math.abs(n) > 2 ^ 53 then
    error(string.format('player preference "%s" must be a whole number of at most 2^53, not "%s"',
      Deals.PREF_NUMBER, text))
  end
  return n
end

-- Installs the game's functions and flags on the seed facade and starts it
-- (once per script environment: a restart starts it again).
function Deals.start(onEvent)
  local S = SolitaireSeed.SeedSystem
  S.CanUsePacakeConfig = true  -- the tables the game ships may be used
  S.IsDebug = false
  S.TaEventFunc = onEvent
  S.GetConstantFunc = function(key) return Constants[key] end
  S.GetTodayCountFunc = Deals.todayCount
  -- No LoadTextFileFunc: the package's files are the game's built-in resources.
  S.Init()
end

-- The next game's deal: {json, seedId, number, pile, numeric}. json is the
-- deal text the seed package hands out ({"seed", "seedId", "seedStrArr"}),
-- number its "seed" (the first digits of the id).
function Deals.next(drawCount)
  local S = SolitaireSeed.SeedSystem
  local number = Deals.fixedNumber()
  local json = ''
  if not number then
    local total, todayN = Deals.enteredCount() + 1, Deals.todayCount() + 1
    -- No difficulty curves in this game: layer and line flags 0.
    if drawCount == 3 then
      json = S.GetSolitaireNor3Seed(0, 0, 0, total, todayN)
    else
      json = S.GetSolitaireNor1Seed(0, 0, 0, total, todayN, true)
    end
  end
  local numeric = json == ''
  if numeric then json = S.RandomSeed(number or 0) end
  local data = SolitaireSeed.SerializeTool.FromJson(json)
  return { json = json, seedId = data.seedId, number = data.seed, pile = SolitaireSeed.NormalPile.Decode(json),
           numeric = numeric }
end

-- The cards of a pile in deal order as Klondike.new takes them (suit 1..4 =
-- clubs, diamonds, hearts, spades).
function Deals.cards(pile)
  local cards = {}
  for i = 1, pile:Count() do
    local c = pile:Get(i)
    cards[i] = { suit = c.Suit + 1, rank = c.Rank }
  end
  return cards
end

-- A game starts: the seed joins the play history (table deals only) and the
-- game counters move on.
function Deals.play(seedId)
  SolitaireSeed.SeedSystem.PlaySeed(seedId)
  local p = prefs()
  local day = today()
  local todayN = Deals.todayCount() + 1
  p.SetInt(Deals.PREF_ENTERED, Deals.enteredCount() + 1)
  p.SetString(Deals.PREF_TODAY_DATE, day)
  p.SetInt(Deals.PREF_TODAY, todayN)
  p.Save()
end

-- The game ended: its result, moves and seconds go to the seed events.
function Deals.finish(won, moves, seconds)
  SolitaireSeed.SeedSystem.OnGameEnd(won and 'win' or 'lose', moves, seconds)
end

return Deals
