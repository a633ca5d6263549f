-- The sample game's hot-patch manager. It asks a package server once per start
-- whether a newer package exists (its resources_config.json), fetches that
-- package's manifest and signature, and hands the manifest to the host's
-- download manager, which fetches and verifies the files into the download
-- directory. Once every file is in, the manifest and signature complete the
-- package there; the host activates it at the next start. The host calls the
-- four progress functions below while a download runs.
--
-- The server is the environment variable VDX_HOT_UPDATE_URL (the directory that
-- holds the package); without it the game does not check.
HotPatchManager = HotPatchManager or {}
local M = HotPatchManager

local function log(msg)
  if VDX and VDX.Log and VDX.Log.I then VDX.Log.I('[hotpatch] ' .. msg) else print('[hotpatch] ' .. msg) end
end

-- idle, config, manifest, downloading, waiting, current, done, failed
M.state = 'idle'

function M:analyBegin() log('download begins: ' .. self:sizes()) end
function M:analyEnd(ok) log('an earlier download stopped part way') end
function M:markSizeAndTime() self.attempt = (self.attempt or 0) + 1 end
function M:setTimeAndSize()
  local now = os.time()
  if not self.lastReport or now ~= self.lastReport then
    self.lastReport = now
    log('progress: ' .. self:sizes())
  end
end

function M:sizes()
  local m = VDX.DownLoadManager.Instance
  return string.format('%d of %d bytes (attempt %d)', math.floor(m.EndSumSize), math.floor(m.LoadSumSize), m.mTryDownCount)
end

local function fetch(url)
  local req = Engine.WebRequest.Get(url)
  req.timeout = 30
  req:SendWebRequest()
  return req
end

local function textOf(req)
  if req.result ~= Engine.WebRequestResult.Success then return nil, req.error end
  return req.downloadHandler.text
end

-- "1.1.12" -> {1, 1, 12}; nil when it is no version.
local function parts(version)
  if type(version) ~= 'string' or not version:match('^%d+%.%d+%.%d+$') then return nil end
  local a, b, c = version:match('^(%d+)%.(%d+)%.(%d+)$')
  return {tonumber(a), tonumber(b), tonumber(c)}
end

local function newer(candidate, current)
  local x, y = parts(candidate), parts(current)
  if not x then return false end
  if not y then return true end
  for i = 1, 3 do
    if x[i] ~= y[i] then return x[i] > y[i] end
  end
  return false
end

-- The version of the package this run loads from.
local function runningVersion()
  local util = VDX.ResKitUtil
  local config = util.IsCandy and util.LoadResConfig(util.CandyPath) or util.LoadResConfig(nil)
  return config and config.resVersion or ''
end

-- Starts a check against `baseUrl`; does nothing while one is under way.
function M:start(baseUrl)
  if self.state == 'config' or self.state == 'manifest' or self.state == 'downloading' then return end
  if not (VDX and VDX.DownLoadManager and VDX.HotCandyManager and Engine and Engine.WebRequest) then return end
  self.baseUrl = baseUrl:gsub('/+$', '')
  if VDX.DownLoadManager.Instance.IsStartDownload then
    -- A download of the scripts before a soft restart is still running; its
    -- result went with them, so check again once it has ended.
    self.state = 'waiting'
    return
  end
  self.configReq = fetch(self.baseUrl .. '/resources_config.json')
  self.state = 'config'
  log('checking ' .. self.baseUrl)
end

function M:fail(why)
  self.state = 'failed'
  log('update check failed: ' .. tostring(why))
end

function M:update()
  if self.state == 'waiting' then
    if not VDX.DownLoadManager.Instance.IsStartDownload then
      self.state = 'idle'
      self:start(self.baseUrl)
    end
  elseif self.state == 'config' then
    if not self.configReq.isDone then return end
    local text, err = textOf(self.configReq)
    self.configReq = nil
    if not text then return self:fail(err) end
    local version = text:match('"resVersion"%s*:%s*"([^"]*)"')
    local current = runningVersion()
    if not newer(version, current) then
      self.state = 'current'
      log('package ' .. current .. ' is current (server: ' .. tostring(version) .. ')')
      return
    end
    self.version = version
    log('newer package ' .. version .. ' (running ' .. current .. ')')
    self.manifestReq = fetch(self.baseUrl .. '/project.manifest')
    self.signatureReq = fetch(self.baseUrl .. '/project.manifest.sig')
    self.state = 'manifest'
  elseif self.state == 'manifest' then
    if not (self.manifestReq.isDone and self.signatureReq.isDone) then return end
    local manifest, err = textOf(self.manifestReq)
    local signature = textOf(self.signatureReq)
    self.manifestReq, self.signatureReq = nil, nil
    if not manifest then return self:fail(err) end
    self:download(manifest, signature)
  end
end

function M:download(manifest, signature)
  local down = VDX.ResKitUtil.CandyDownPath
  -- Until every file of this package is in, the directory must not look like
  -- a complete (older) package.
  os.remove(down .. '/project.manifest')
  os.remove(down .. '/project.manifest.sig')
  local manager = VDX.DownLoadManager.Instance
  manager:SetDownLoadPath(down)
  self.state = 'downloading'
  local version = self.version
  manager:DownLoadJson(self.baseUrl, down, '', manifest, function(ok)
    if ok then
      ok = VDX.DownLoadAsset.CreateFile(down .. '/project.manifest', manifest)
      if ok and signature then ok = VDX.DownLoadAsset.CreateFile(down .. '/project.manifest.sig', signature) end
    end
    self.state = ok and 'done' or 'failed'
    log(ok and ('package ' .. version .. ' downloaded; it is used from the next start')
            or ('package ' .. version .. ' download failed; the next start tries again'))
  end)
end

-- Once per start (the module is required by Application).
function M:autoStart()
  if self.autoStarted then return end
  self.autoStarted = true
  local url = os.getenv('VDX_HOT_UPDATE_URL')
  if url and url ~= '' then self:start(url) end
end

M:autoStart()
return M
