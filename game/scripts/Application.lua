-- The sample game's Application module: deals a game of Klondike while it is
-- required (the deal comes from the seed package, solitaire/Deals.lua) and
-- draws it on the table. Until a person presses the mouse it plays
-- by itself, one move every few frames, logging each step; from the first press
-- the moves are theirs (drag, click the stock, double-click). When the first
-- self-played game ends it asks for a soft restart, which deals the next one.
local Klondike = require 'solitaire.Klondike'
local WinnableDeal = require 'solitaire.WinnableDeal'
local Deals = require 'solitaire.Deals'
local Table = require 'solitaire.Table'
local Screens = require 'solitaire.Screens'
-- Checks the package server for a newer package (hot update) once per start.
require 'HotPatchManager'

local function log(msg)
  if VDX and VDX.Log and VDX.Log.I then VDX.Log.I('[game] ' .. msg) else print('[game] ' .. msg) end
end

-- Analytics events through the platform's analytics manager, where it is bound.
local function event(name, data)
  local bridge = VDX and VDX.SDKBridge and VDX.SDKBridge.Instance
  if bridge and bridge.analyticManager then bridge.analyticManager:OnEvent(name, data) end
end

local MOVE_INTERVAL = 0.04  -- seconds of game time between moves

Application = {}
local game
local board
local sinceMove = 0
local finished = false
local screens   -- the top bar and the win panel
local played = 0  -- seconds since the deal

local function restarted()
  return VDX and VDX.ScriptorManager and VDX.ScriptorManager.isRestarted or false
end

local function now() return Engine.Time and Engine.Time.time or os.clock() end

-- The game ended (self-played or a person's): the result reaches the seed
-- events once.
local function ended()
  if finished then return end
  finished = true
  local won = game:isWon()
  Deals.finish(won, game.moves, math.floor(now() - game.startedAt))
  event('g_game_end', string.format('{"seed":"%s","won":%s,"moves":%d}', game.seed, tostring(won), game.moves))
end

local function deal()
  local drawCount = Deals.drawCount()
  local d = Deals.next(drawCount)
  local seedId, cards = d.seedId, Deals.cards(d.pile)
  if WinnableDeal.enabled() and not WinnableDeal.proved(d.pile, drawCount) then
    local found, n = WinnableDeal.find(d.number, drawCount)
    if found then cards, seedId = found, tostring(n) end
  end
  game = Klondike.new(seedId, drawCount, cards)
  game.startedAt = now()
  sinceMove = 0
  finished = false
  Deals.play(seedId)
  log(string.format('dealt Klondike #%s (draw %s): %s', seedId, drawCount == 3 and 'three' or 'one', game:describe()))
  log('deal ' .. d.json)
  if Engine and Engine.Camera then
    board = Table.new(game, function(move)
      log(string.format('you: %s | %s', move, game:describe()))
      if game:isWon() then
        log(string.format('won game #%s in %d moves', game.seed, game.moves))
        ended()
      end
    end)
  end
  -- For tools and tests that look at the game from outside.
  Application.game = game
  Application.table = board
  played = 0
  if board and Engine.Canvas then
    screens = screens or Screens.new(function() deal() end)
    screens:update(game, played)
  end
  Application.screens = screens
  event('g_deal', string.format('{"seed":"%s","draw":%d}', seedId, drawCount))
end

local function finish()
  ended()
  if game:isWon() then
    log(string.format('won game #%s in %d moves', game.seed, game.moves))
  else
    log(string.format('no moves left in game #%s after %d moves, %d cards on the foundations',
      game.seed, game.moves, game:foundationCount()))
  end
  if not restarted() and VDX and VDX.ScriptorManager then
    log('asking for a soft restart to deal the next game')
    VDX.ScriptorManager.RestartGame()
  end
end

function Application:run() end

function Application:update(dt)
  if screens and game then
    if not game:isWon() then played = played + dt end
    screens:update(game, played)
  end
  if board and board:update() then return end  -- a person is playing
  if finished then return end
  sinceMove = sinceMove + dt
  while sinceMove >= MOVE_INTERVAL and not finished do
    sinceMove = sinceMove - MOVE_INTERVAL
    local move = game:step()
    if move then
      log(string.format('move %d: %s', game.moves, move))
      if board then board:refresh() end
    else
      finish()
    end
  end
end

function Application:lateUpdate(dt) HotPatchManager:update() end

function Application:onSizeChange() log('screen size changed') end
function Application:onKeyBack() log('back key') end
function Application:onEnterBackground() log('entered background') end
function Application:onEnterForeground() log('entered foreground') end

-- The hard restart asks the game manager to drop its state first.
GameManager = GameManager or {}
function GameManager:restart()
  log('GameManager:restart()')
  game = nil
end

Deals.start(event)
deal()
