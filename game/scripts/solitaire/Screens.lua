-- The game's screens on the UI platform: a top bar with the move count, the
-- time and a "New game" button, and a panel shown when a game is won. Laid out
-- for a portrait 720x1280 reference screen and scaled with the window's width,
-- so the bar stays as wide as the screen and as high as the free band above
-- the cards.
local Screens = {}
Screens.__index = Screens

local REFERENCE_W, REFERENCE_H = 720, 1280
local BAR_H = 52  -- the band above the top row of cards
local BAR_COLOR = Engine.Color(0, 0, 0, 0.35)
local BUTTON_COLOR = Engine.Color(0.95, 0.80, 0.25, 1)
local PANEL_COLOR = Engine.Color(0.08, 0.16, 0.12, 0.92)
local TEXT_COLOR = Engine.Color(1, 1, 1, 1)
local BUTTON_TEXT_COLOR = Engine.Color(0.12, 0.10, 0.05, 1)

local function rect(name, parent)
  local go = Engine.GameObject(name)
  local rt = Engine.RectTransform.Ensure(go)
  if parent then rt:SetParent(parent, false) end
  return rt, go
end

local function stretch(rt)
  rt.anchorMin = Engine.Vector2(0, 0)
  rt.anchorMax = Engine.Vector2(1, 1)
  rt.offsetMin = Engine.Vector2(0, 0)
  rt.offsetMax = Engine.Vector2(0, 0)
end

local function label(name, parent, text, size, color, align)
  local rt, go = rect(name, parent)
  local t = go:AddComponent('Text')
  t.text = text
  t.fontSize = size
  t.color = color
  t.alignment = align or Engine.TextAnchor.MiddleCenter
  t.raycastTarget = false
  return t, rt
end

local function button(name, parent, caption, width, onClick)
  local rt, go = rect(name, parent)
  local img = go:AddComponent('Image')
  img.color = BUTTON_COLOR
  local le = go:AddComponent('LayoutElement')
  le.preferredWidth = width
  local b = go:AddComponent('Button')
  b.onClick:AddListener(onClick)
  local _, textRect = label('Text', rt, caption, 24, BUTTON_TEXT_COLOR)
  stretch(textRect)
  return b
end

local function clock(seconds)
  local s = math.floor(seconds)
  return string.format('%d:%02d', math.floor(s / 60), s % 60)
end

-- onNewGame: called when a person asks for a new deal (either button).
function Screens.new(onNewGame)
  local self = setmetatable({}, Screens)
  local old = Engine.GameObject.Find('Screens')
  if old then Engine.Object.DestroyImmediate(old) end
  local canvasRect, root = rect('Screens')
  self.root = root
  local canvas = root:AddComponent('Canvas')
  canvas.sortingOrder = 10
  local scaler = root:AddComponent('CanvasScaler')
  scaler.uiScaleMode = Engine.CanvasScalerScaleMode.ScaleWithScreenSize
  scaler.referenceResolution = Engine.Vector2(REFERENCE_W, REFERENCE_H)
  scaler.matchWidthOrHeight = 0  -- portrait: follow the width
  root:AddComponent('GraphicRaycaster')
  if not Engine.EventSystem.current then
    local es = Engine.GameObject('EventSystem')
    es.transform:SetParent(root.transform, false)
    es:AddComponent('EventSystem')
    es:AddComponent('StandaloneInputModule')
  end

  -- The top bar: anchored to the top edge, full width.
  local bar, barGo = rect('TopBar', canvasRect)
  bar.anchorMin = Engine.Vector2(0, 1)
  bar.anchorMax = Engine.Vector2(1, 1)
  bar.pivot = Engine.Vector2(0.5, 1)
  bar.anchoredPosition = Engine.Vector2(0, 0)
  bar.sizeDelta = Engine.Vector2(0, BAR_H)
  barGo:AddComponent('Image').color = BAR_COLOR
  local row = barGo:AddComponent('HorizontalLayoutGroup')
  row.padding = Engine.RectOffset(16, 8, 6, 6)
  row.spacing = 12
  row.childAlignment = Engine.TextAnchor.MiddleLeft
  row.childForceExpandWidth = false
  self.moves = label('Moves', bar, 'Moves: 0', 26, TEXT_COLOR, Engine.TextAnchor.MiddleLeft)
  self.moves.gameObject:AddComponent('LayoutElement').flexibleWidth = 1
  self.time = label('Time', bar, '0:00', 26, TEXT_COLOR, Engine.TextAnchor.MiddleCenter)
  self.time.gameObject:AddComponent('LayoutElement').preferredWidth = 110
  self.newGame = button('NewGame', bar, 'New game', 170, onNewGame)

  -- The win panel, in the middle, hidden until a game is won.
  local panel, panelGo = rect('WinPanel', canvasRect)
  panel.sizeDelta = Engine.Vector2(480, 280)
  panelGo:AddComponent('Image').color = PANEL_COLOR
  local column = panelGo:AddComponent('VerticalLayoutGroup')
  column.padding = Engine.RectOffset(30, 30, 30, 30)
  column.spacing = 20
  column.childAlignment = Engine.TextAnchor.MiddleCenter
  column.childForceExpandWidth = false
  column.childForceExpandHeight = false
  self.winText = label('Title', panel, 'You won!', 44, TEXT_COLOR)
  local titleLayout = self.winText.gameObject:AddComponent('LayoutElement')
  titleLayout.preferredWidth = 420
  titleLayout.preferredHeight = 90
  self.winButton = button('PlayAgain', panel, 'Play again', 240, onNewGame)
  self.winButton.gameObject:GetComponent('LayoutElement').preferredHeight = 70
  self.winPanel = panelGo
  panelGo:SetActive(false)

  self.shownMoves, self.shownSeconds = -1, -1
  return self
end

-- Call once a frame with the game and the seconds it has been played.
function Screens:update(game, seconds)
  if game.moves ~= self.shownMoves then
    self.shownMoves = game.moves
    self.moves.text = 'Moves: ' .. game.moves
  end
  local whole = math.floor(seconds)
  if whole ~= self.shownSeconds then
    self.shownSeconds = whole
    self.time.text = clock(seconds)
  end
  local won = game:isWon()
  if won ~= self.winPanel.activeSelf then
    if won then self.winText.text = string.format('You won in %d moves!', game.moves) end
    self.winPanel:SetActive(won)
  end
end

return Screens
