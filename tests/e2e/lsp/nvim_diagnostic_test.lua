-- psapgen-ls in a real editor: headless Neovim opens a template with a
-- misspelt field through vim.lsp.start_client; the field's diagnostic must
-- arrive with psapgen's text and place, and completion after ".SbcCurrent."
-- (typed into the buffer, so the text no longer loads) must list the fields
-- of a node. Every wait polls with a timeout. Run as:
--   PSAPGEN_LS=... nvim --headless --clean -n -i NONE -c "luafile nvim_diagnostic_test.lua"
local timeout_ms = 20000

local function finish(failure)
  if failure then
    io.stderr:write("nvim_diagnostic_test: FAIL: " .. failure .. "\n")
    vim.cmd("cquit 1")
  else
    io.stdout:write("nvim_diagnostic_test: ok\n")
    vim.cmd("qall!")
  end
end

-- The labels of a completion at (line, character), or nil and why not.
-- Waits for the answer up to the timeout.
local function completion_labels(buffer, client_id, line, character)
  local params = {
    textDocument = { uri = vim.uri_from_bufnr(buffer) },
    position = { line = line, character = character },
  }
  local answers = vim.lsp.buf_request_sync(buffer, "textDocument/completion", params, timeout_ms)
  local answer = answers and answers[client_id]
  if not answer or answer.err then return nil, "completion failed: " .. vim.inspect(answer) end
  local labels = {}
  for _, item in ipairs(answer.result or {}) do table.insert(labels, item.label) end
  return labels
end

local function run()
  local server = os.getenv("PSAPGEN_LS")
  if not server or server == "" then return "PSAPGEN_LS is not set" end
  vim.lsp.set_log_level("ERROR")

  local dir = vim.fn.tempname()
  vim.fn.mkdir(dir, "p")
  local path = dir .. "/node.tmpl"
  local file = assert(io.open(path, "w"))
  file:write("host: {{ .SbcCurrent.IP6 }}\n")
  file:close()

  vim.cmd("edit " .. vim.fn.fnameescape(path))
  local buffer = vim.api.nvim_get_current_buf()
  local client_id = vim.lsp.start_client({ name = "psapgen-ls", cmd = { server }, root_dir = dir })
  if not client_id then return "start_client failed" end
  vim.lsp.buf_attach_client(buffer, client_id)

  local arrived = vim.wait(timeout_ms, function()
    return #vim.diagnostic.get(buffer) > 0
  end, 20)
  if not arrived then return "no diagnostic within " .. timeout_ms .. " ms" end
  local d = vim.diagnostic.get(buffer)[1]
  local got = string.format("%s %s %d:%d-%d:%d %s", d.source, d.message, d.lnum, d.col,
                            d.end_lnum, d.end_col, d.severity)
  local want = string.format("psapgen can't evaluate field IP6 in type nodeData 0:9-0:24 %d",
                             vim.diagnostic.severity.ERROR)
  if got ~= want then return "diagnostic " .. got .. ", expected " .. want end

  -- A second line typed up to ".SbcCurrent.": the server gets the change
  -- before it answers a completion of the same buffer, but poll in case.
  vim.api.nvim_buf_set_lines(buffer, 1, 1, false, { "addr: {{ .SbcCurrent." })
  local want_labels = "Idx Hostname Ip6 Ip4 Ip6Nomask Ip4Nomask"
  local deadline = vim.loop.hrtime() + timeout_ms * 1000000
  local last
  while true do
    local labels, failure = completion_labels(buffer, client_id, 1, 21)
    last = labels and table.concat(labels, " ") or failure
    if last == want_labels then break end
    if vim.loop.hrtime() > deadline then return "completion after .SbcCurrent. gave: " .. last end
    vim.wait(20)
  end

  vim.lsp.stop_client(client_id)
  local stopped = vim.wait(timeout_ms, function()
    return vim.lsp.get_client_by_id(client_id) == nil
  end, 20)
  if not stopped then return "the server did not stop" end
  return nil
end

local ok, failure = pcall(run)
if not ok then finish("error: " .. tostring(failure)) else finish(failure) end
