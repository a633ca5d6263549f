-- A small Klondike model: deal, legal moves, and an automatic player that makes
-- one move at a time (foundation first, then tableau, then the stock).
local Klondike = {}
Klondike.__index = Klondike

local SUITS = { 'C', 'D', 'H', 'S' }
local RANKS = { 'A', '2', '3', '4', '5', '6', '7', '8', '9', 'T', 'J', 'Q', 'K' }

local function isRed(card) return card.suit == 2 or card.suit == 3 end
local function name(card) return RANKS[card.rank] .. SUITS[card.suit] end
Klondike.cardName = name

-- `cards` is the deal in deal order, as the seed package hands it out: the
-- first card to the first column, cards 29..52 the stock with card 29 on top.
-- `seed` is the deal's seed id (text).
function Klondike.new(seed, drawCount, cards)
  assert(cards and #cards == 52, 'Klondike.new needs the 52 cards of a deal')
  local self = setmetatable({}, Klondike)
  self.seed = seed
  self.drawCount = drawCount or 1
  self.moves = 0
  self.recycles = 0
  local deck = {}
  for i = #cards, 1, -1 do deck[#deck + 1] = { suit = cards[i].suit, rank = cards[i].rank, up = false } end
  self.tableau = {}
  for pile = 1, 7 do
    self.tableau[pile] = {}
    for k = 1, pile do
      local card = table.remove(deck)
      card.up = (k == pile)
      table.insert(self.tableau[pile], card)
    end
  end
  self.stock = deck
  self.waste = {}
  self.foundation = { 0, 0, 0, 0 }
  return self
end

function Klondike:foundationCount()
  local n = 0
  for s = 1, 4 do n = n + self.foundation[s] end
  return n
end

function Klondike:isWon() return self:foundationCount() == 52 end

function Klondike:describe()
  local tops = {}
  for pile = 1, 7 do
    local p = self.tableau[pile]
    tops[#tops + 1] = #p > 0 and name(p[#p]) or '--'
  end
  return string.format('tableau %s | stock %d | waste %s | foundations %d',
    table.concat(tops, ' '), #self.stock, #self.waste > 0 and name(self.waste[#self.waste]) or '--',
    self:foundationCount())
end

local function canStack(card, onto)
  if not onto then return card.rank == 13 end
  return onto.up and isRed(card) ~= isRed(onto) and card.rank + 1 == onto.rank
end

Klondike.canStack = canStack

function Klondike:toFoundation(card)
  return self.foundation[card.suit] + 1 == card.rank
end

local function flipTop(pile)
  local top = pile[#pile]
  if top and not top.up then top.up = true return true end
  return false
end

-- Makes one move; returns its description, or nil when no move is left.
function Klondike:step()
  if self:isWon() then return nil end
  -- 1. to the foundations, from the waste or a tableau pile
  local w = self.waste[#self.waste]
  if w and self:toFoundation(w) then
    table.remove(self.waste)
    self.foundation[w.suit] = w.rank
    self.moves = self.moves + 1
    return name(w) .. ' waste -> foundation'
  end
  for pile = 1, 7 do
    local p = self.tableau[pile]
    local top = p[#p]
    if top and self:toFoundation(top) then
      table.remove(p)
      self.foundation[top.suit] = top.rank
      local flipped = flipTop(p)
      self.moves = self.moves + 1
      return name(top) .. ' pile ' .. pile .. ' -> foundation' .. (flipped and ' (turned a card)' or '')
    end
  end
  -- 2. a face-up run onto another pile, when it turns a card or empties a pile for a king
  for from = 1, 7 do
    local p = self.tableau[from]
    local first = nil
    for k = 1, #p do if p[k].up then first = k break end end
    if first then
      local card = p[first]
      for to = 1, 7 do
        if to ~= from then
          local q = self.tableau[to]
          local useful = first > 1 or card.rank ~= 13
          if useful and canStack(card, q[#q]) then
            local n = #p - first + 1
            for k = first, #p do table.insert(q, p[k]) end
            for _ = 1, n do table.remove(p) end
            flipTop(p)
            self.moves = self.moves + 1
            return string.format('%s (%d card%s) pile %d -> pile %d', name(card), n, n > 1 and 's' or '', from, to)
          end
        end
      end
    end
  end
  -- 3. the waste onto the tableau
  if w then
    for to = 1, 7 do
      local q = self.tableau[to]
      if canStack(w, q[#q]) then
        table.remove(self.waste)
        w.up = true
        table.insert(q, w)
        self.moves = self.moves + 1
        return name(w) .. ' waste -> pile ' .. to
      end
    end
  end
  -- 4. the stock
  if #self.stock > 0 then
    local drawn = {}
    for _ = 1, math.min(self.drawCount, #self.stock) do
      local card = table.remove(self.stock)
      card.up = true
      table.insert(self.waste, card)
      drawn[#drawn + 1] = name(card)
    end
    self.moves = self.moves + 1
    return 'draw ' .. table.concat(drawn, ' ')
  end
  if #self.waste > 0 and self.recycles < 2 then
    self.recycles = self.recycles + 1
    self.moves = self.moves + 1
    for k = #self.waste, 1, -1 do
      local card = self.waste[k]
      card.up = false
      table.insert(self.stock, card)
    end
    self.waste = {}
    return 'turn the waste over (' .. self.recycles .. ')'
  end
  return nil
end

-- Moves a person makes (the table's pointer input). Each returns its
-- description, or nil when the move is not allowed.

-- Draws from the stock, or turns the waste over when the stock is empty.
function Klondike:draw()
  if #self.stock > 0 then
    local drawn = {}
    for _ = 1, math.min(self.drawCount, #self.stock) do
      local card = table.remove(self.stock)
      card.up = true
      table.insert(self.waste, card)
      drawn[#drawn + 1] = name(card)
    end
    self.moves = self.moves + 1
    return 'draw ' .. table.concat(drawn, ' ')
  end
  if #self.waste == 0 then return nil end
  for k = #self.waste, 1, -1 do
    local card = self.waste[k]
    card.up = false
    table.insert(self.stock, card)
  end
  self.waste = {}
  self.recycles = self.recycles + 1
  self.moves = self.moves + 1
  return 'turn the waste over'
end

-- The card a source offers: the waste's top, a pile's card at `index`, or a
-- foundation's top.
function Klondike:cardAt(from, pile, index)
  if from == 'waste' then return self.waste[#self.waste] end
  if from == 'pile' then return self.tableau[pile][index] end
  if from == 'foundation' and self.foundation[pile] > 0 then
    return { suit = pile, rank = self.foundation[pile], up = true }
  end
  return nil
end

local function takeFrom(self, from, pile, index)
  if from == 'waste' then return { table.remove(self.waste) } end
  if from == 'foundation' then
    local card = { suit = pile, rank = self.foundation[pile], up = true }
    self.foundation[pile] = self.foundation[pile] - 1
    return { card }
  end
  local p, run = self.tableau[pile], {}
  for k = index, #p do run[#run + 1] = p[k] end
  for _ = index, #p do table.remove(p) end
  flipTop(p)
  return run
end

-- A single card (the waste's top, a pile's top) onto its foundation.
function Klondike:moveToFoundation(from, pile)
  local card
  if from == 'waste' then card = self.waste[#self.waste]
  elseif from == 'pile' then local p = self.tableau[pile]; card = p[#p] end
  if not card or not card.up or not self:toFoundation(card) then return nil end
  takeFrom(self, from, pile, from == 'pile' and #self.tableau[pile] or nil)
  self.foundation[card.suit] = card.rank
  self.moves = self.moves + 1
  return name(card) .. ' ' .. (from == 'waste' and 'waste' or 'pile ' .. pile) .. ' -> foundation'
end

-- A card (with the cards on it) onto a tableau pile.
function Klondike:moveToPile(from, pile, index, to)
  if from == 'pile' and pile == to then return nil end
  local card = self:cardAt(from, pile, index)
  if not card or not card.up then return nil end
  local q = self.tableau[to]
  if not canStack(card, q[#q]) then return nil end
  local run = takeFrom(self, from, pile, index)
  for _, c in ipairs(run) do c.up = true; table.insert(q, c) end
  self.moves = self.moves + 1
  local source = from == 'waste' and 'waste' or (from == 'foundation' and 'foundation' or 'pile ' .. pile)
  return string.format('%s (%d card%s) %s -> pile %d', name(card), #run, #run > 1 and 's' or '', source, to)
end

return Klondike
