-- The Klondike table on screen: card sprites cut from the card atlas that the
-- build draws (Resources/cards.png), laid out for a portrait 720x1280 screen,
-- and pointer input turned into moves: drag a card or a run to a pile, click
-- the stock, double-click a card to send it to its foundation.
--
-- World units: the camera shows 12.8 units of height (100 pixels a unit on a
-- 1280-pixel screen); piles are 1 unit apart, x from -3 (stock, pile 1) to 3.
local Klondike = require 'solitaire.Klondike'

local Table = {}
Table.__index = Table

local CELL_W, CELL_H, PPU = 92, 128, 100
local HALF_W, HALF_H = CELL_W / PPU / 2, CELL_H / PPU / 2
local COLUMN_X0, COLUMN_STEP = -3.0, 1.0
local TOP_Y, TABLEAU_Y = 5.2, 3.5
local DOWN_STEP, UP_STEP = 0.22, 0.38
local DOUBLE_CLICK = 0.35  -- seconds between the clicks of a double click
local DRAG_START = 0.06    -- world units a press moves before it is a drag
local FELT = Engine.Color(0.06, 0.40, 0.22, 1)

Table.layout = { columnX0 = COLUMN_X0, columnStep = COLUMN_STEP, topY = TOP_Y, tableauY = TABLEAU_Y,
                 downStep = DOWN_STEP, upStep = UP_STEP }

local function columnX(i) return COLUMN_X0 + (i - 1) * COLUMN_STEP end
local function key(card) return card.suit * 100 + card.rank end

local function inCard(p, x, y) return math.abs(p.x - x) <= HALF_W and math.abs(p.y - y) <= HALF_H end

function Table.new(game, onMove)
  local self = setmetatable({}, Table)
  self.game = game
  self.onMove = onMove
  -- A soft restart keeps the scene: the previous table goes first.
  local old = Engine.GameObject.Find('KlondikeTable')
  if old then Engine.Object.DestroyImmediate(old) end
  self.root = Engine.GameObject('KlondikeTable')

  local camObj = Engine.GameObject('Main Camera')
  camObj.tag = 'MainCamera'
  camObj.transform:SetParent(self.root.transform, false)
  camObj.transform.position = Engine.Vector3(0, 0, -10)
  self.camera = camObj:AddComponent('Camera')
  self.camera.orthographic = true
  self.camera.orthographicSize = 6.4
  self.camera.backgroundColor = FELT

  local atlas = Engine.Resources.Load('cards', Engine.AssetType.Texture2D)
  if not atlas then error('the card atlas "cards" is missing from the built-in resources') end
  atlas.filterMode = Engine.FilterMode.Bilinear
  local rows = atlas.height / CELL_H
  local function cell(col, row)  -- row from the top of the atlas
    return Engine.Sprite.Create(atlas, Engine.Rect(col * CELL_W, (rows - 1 - row) * CELL_H, CELL_W, CELL_H),
      Engine.Vector2(0.5, 0.5), PPU)
  end
  self.faces = {}
  for suit = 1, 4 do
    for rank = 1, 13 do self.faces[suit * 100 + rank] = cell(rank - 1, suit - 1) end
  end
  self.back = cell(0, 4)
  local slot = cell(1, 4)

  local function place(name, x, y, sprite, order)
    local go = Engine.GameObject(name)
    go.transform:SetParent(self.root.transform, false)
    go.transform.position = Engine.Vector3(x, y, 0)
    local r = go:AddComponent('SpriteRenderer')
    r.sprite = sprite
    r.sortingOrder = order
    return go, r
  end
  place('StockSlot', columnX(1), TOP_Y, slot, -1)
  for s = 1, 4 do place('FoundationSlot' .. s, columnX(3 + s), TOP_Y, slot, -1) end
  for i = 1, 7 do place('PileSlot' .. i, columnX(i), TABLEAU_Y, slot, -1) end
  self.cards = {}
  for suit = 1, 4 do
    for rank = 1, 13 do
      local go, r = place(Klondike.cardName({ suit = suit, rank = rank }), 0, 0, self.back, 0)
      self.cards[suit * 100 + rank] = { go = go, renderer = r }
    end
  end
  self.lastClick = { time = -10 }
  self:refresh()
  return self
end

-- Where each card of the model lies: position, drawing order, face.
function Table:refresh()
  local g = self.game
  self.spots = {}
  local function put(card, x, y, order, up)
    local c = self.cards[key(card)]
    c.go.transform.position = Engine.Vector3(x, y, 0)
    c.renderer.sortingOrder = order
    c.renderer.sprite = up and self.faces[key(card)] or self.back
    c.x, c.y = x, y
  end
  for i, card in ipairs(g.stock) do put(card, columnX(1), TOP_Y, i, false) end
  local fanFrom = math.max(1, #g.waste - (g.drawCount > 1 and 2 or 0))
  for i, card in ipairs(g.waste) do
    local fan = i >= fanFrom and (i - fanFrom) * 0.25 or 0
    put(card, columnX(2) + fan, TOP_Y, 100 + i, true)
  end
  for s = 1, 4 do
    for rank = 1, g.foundation[s] do put({ suit = s, rank = rank }, columnX(3 + s), TOP_Y, 200 + rank, true) end
  end
  for i = 1, 7 do
    local y = TABLEAU_Y
    for k, card in ipairs(g.tableau[i]) do
      put(card, columnX(i), y, 300 + k, card.up)
      y = y - (card.up and UP_STEP or DOWN_STEP)
    end
  end
end

-- What a press at world point p picks up: {from, pile, index, cards}, or a
-- click on the stock ({from = 'stock'}), or nil.
function Table:pick(p)
  local g = self.game
  if inCard(p, columnX(1), TOP_Y) then return { from = 'stock' } end
  local w = g.waste[#g.waste]
  if w and inCard(p, self.cards[key(w)].x, TOP_Y) then return { from = 'waste', cards = { w } } end
  for s = 1, 4 do
    if g.foundation[s] > 0 and inCard(p, columnX(3 + s), TOP_Y) then
      return { from = 'foundation', pile = s, cards = { { suit = s, rank = g.foundation[s] } } }
    end
  end
  for i = 1, 7 do
    local pile = g.tableau[i]
    for k = #pile, 1, -1 do  -- the top card first: it covers the ones below
      local c = self.cards[key(pile[k])]
      if pile[k].up and inCard(p, c.x, c.y) then
        local run = {}
        for j = k, #pile do run[#run + 1] = pile[j] end
        return { from = 'pile', pile = i, index = k, cards = run }
      end
    end
  end
  return nil
end

-- The pile a drop at world point p means: {kind = 'pile'|'foundation', index}.
function Table:target(p)
  if math.abs(p.y - TOP_Y) <= HALF_H * 1.2 then
    for s = 1, 4 do
      if math.abs(p.x - columnX(3 + s)) <= 0.5 then return { kind = 'foundation', index = s } end
    end
    return nil
  end
  if p.y < TOP_Y - HALF_H then
    for i = 1, 7 do
      if math.abs(p.x - columnX(i)) <= 0.5 then return { kind = 'pile', index = i } end
    end
  end
  return nil
end

function Table:report(move)
  if move then
    self:refresh()
    if self.onMove then self.onMove(move) end
  end
  return move
end

local function worldPoint(camera)
  local m = Engine.Input.mousePosition
  return camera:ScreenToWorldPoint(Engine.Vector3(m.x, m.y, 10))
end

-- A press on the top bar or a panel belongs to the UI, not to the cards.
local function overUI()
  local es = Engine.EventSystem and Engine.EventSystem.current
  return es ~= nil and es:IsPointerOverGameObject()
end

-- Call once a frame: follows the mouse (the window's pointer, or scripted
-- input). Returns true while a person is playing (after their first press).
function Table:update()
  local p = worldPoint(self.camera)
  if Engine.Input.GetMouseButtonDown(0) and not overUI() then
    self.touched = true
    local hit = self:pick(p)
    self.press = hit and { hit = hit, start = p, dragging = false } or nil
  end
  local press = self.press
  if press and press.hit.cards and Engine.Input.GetMouseButton(0) then
    local dx, dy = p.x - press.start.x, p.y - press.start.y
    if press.dragging or math.abs(dx) + math.abs(dy) > DRAG_START then
      press.dragging = true
      for i, card in ipairs(press.hit.cards) do
        local c = self.cards[key(card)]
        c.go.transform.position = Engine.Vector3(c.x + dx, c.y + dy, 0)
        c.renderer.sortingOrder = 1000 + i
      end
    end
  end
  if press and Engine.Input.GetMouseButtonUp(0) then
    self.press = nil
    if press.dragging then
      self:drop(press.hit, p.x - press.start.x, p.y - press.start.y)
    else
      self:click(press.hit)
    end
  end
  return self.touched
end

function Table:drop(hit, dx, dy)
  local first = self.cards[key(hit.cards[1])]
  local at = Engine.Vector3(first.x + dx, first.y + dy, 0)
  local t = self:target(at)
  local g, move = self.game, nil
  if t and t.kind == 'foundation' and #hit.cards == 1 and hit.from ~= 'foundation' then
    local card = hit.cards[1]
    if card.suit == t.index then move = g:moveToFoundation(hit.from, hit.pile) end
  elseif t and t.kind == 'pile' then
    move = g:moveToPile(hit.from, hit.pile, hit.index, t.index)
  end
  if not self:report(move) then self:refresh() end  -- not allowed: back to where they were
end

function Table:click(hit)
  local now = Engine.Time.time
  if hit.from == 'stock' then
    self.lastClick = { time = -10 }
    self:report(self.game:draw())
    return
  end
  local card = hit.cards[#hit.cards]
  local last = self.lastClick
  self.lastClick = { time = now, key = key(card) }
  if last.key == key(card) and now - last.time <= DOUBLE_CLICK and #hit.cards == 1 then
    self.lastClick = { time = -10 }
    if hit.from ~= 'foundation' then self:report(self.game:moveToFoundation(hit.from, hit.pile)) end
  end
end

return Table
