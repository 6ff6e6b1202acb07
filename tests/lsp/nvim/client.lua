-- Drives nbx lsp through Neovim's own LSP client (Neovim 0.7 and later) on two
-- programs, good.vb and bad.vb, in the folder NBX_DIR, and writes what the client
-- got back as JSON to NBX_OUT: diagnostics (and that they go as the text is
-- fixed), hover, definition (by the client's own jump), document symbols,
-- semantic tokens decoded with the announced legend, a code lens and its command,
-- and the server's exit status after the client stops it.
-- Run: nvim --headless -u NONE -i NONE -n -c "lua NBX_EXE='…' NBX_DIR='…' NBX_OUT='…'" -c 'luafile client.lua'

local out = {}
local exit_code = nil

local function write_and_quit()
  local f = io.open(NBX_OUT, 'w')
  f:write(vim.fn.json_encode(out))
  f:close()
  vim.cmd('qall!')
end

local ok, err = pcall(function()
  vim.o.hidden = true
  local client_id = vim.lsp.start_client({
    name = 'nbx',
    cmd = { NBX_EXE, 'lsp' },
    root_dir = NBX_DIR,
    on_exit = function(code) exit_code = code end,
  })
  assert(client_id, 'the client did not start')

  vim.cmd('edit ' .. NBX_DIR .. '/bad.vb')
  local bad = vim.api.nvim_get_current_buf()
  vim.lsp.buf_attach_client(bad, client_id)
  vim.cmd('edit ' .. NBX_DIR .. '/good.vb')
  local good = vim.api.nvim_get_current_buf()
  vim.lsp.buf_attach_client(good, client_id)

  out.initialized = vim.wait(10000, function()
    return #vim.diagnostic.get(bad) > 0
  end, 20)
  local client = vim.lsp.get_client_by_id(client_id)
  assert(client, 'no client')

  -- Diagnostics of both programs as the client keeps them.
  out.bad_diagnostics = {}
  for _, d in ipairs(vim.diagnostic.get(bad)) do
    local lsp = (d.user_data or {}).lsp or {}
    local related = {}
    for _, r in ipairs(lsp.relatedInformation or {}) do table.insert(related, r.message) end
    table.insert(out.bad_diagnostics, {
      lnum = d.lnum, col = d.col, end_col = d.end_col, message = d.message,
      severity = d.severity, related = related,
    })
  end
  out.good_diagnostics = #vim.diagnostic.get(good)

  -- Typing the fix into bad.vb: its diagnostics go.
  vim.api.nvim_buf_set_lines(bad, 1, 2, false, { 'print(count)' })
  out.fixed = vim.wait(10000, function() return #vim.diagnostic.get(bad) == 0 end, 20)

  -- Hover, by the client's request from the cursor.
  vim.cmd('buffer ' .. good)
  local function hover(row, col)
    vim.api.nvim_win_set_cursor(0, { row, col })
    local res = vim.lsp.buf_request_sync(good, 'textDocument/hover', vim.lsp.util.make_position_params(), 5000)
    for _, r in pairs(res or {}) do
      if r.result and r.result.contents then return r.result.contents.value end
    end
    return ''
  end
  out.hover_variable = hover(6, 7)
  out.hover_builtin = hover(6, 1)
  out.hover_keyword = hover(2, 1)

  -- Definition: the client's own jump moves the cursor.
  vim.api.nvim_win_set_cursor(0, { 5, 0 })
  vim.lsp.buf.definition()
  vim.wait(5000, function() return vim.api.nvim_win_get_cursor(0)[1] ~= 5 end, 20)
  out.definition = vim.api.nvim_win_get_cursor(0)

  -- References of total (with its declaration), as the client lists them.
  vim.api.nvim_win_set_cursor(0, { 3, 4 })
  local params = vim.lsp.util.make_position_params()
  params.context = { includeDeclaration = true }
  local refs = vim.lsp.buf_request_sync(good, 'textDocument/references', params, 5000)
  out.references = {}
  for _, r in pairs(refs or {}) do
    for _, item in ipairs(vim.lsp.util.locations_to_items(r.result or {}, 'utf-16')) do
      table.insert(out.references, { item.lnum, item.col })
    end
  end

  -- Completion inside Add: what the client's omnifunc offers there.
  vim.api.nvim_win_set_cursor(0, { 3, 4 })
  local comp = vim.lsp.buf_request_sync(good, 'textDocument/completion', vim.lsp.util.make_position_params(), 5000)
  out.completion = {}
  for _, r in pairs(comp or {}) do
    for _, item in ipairs(vim.lsp.util.text_document_completion_list_to_complete_items(r.result or {}, '')) do
      out.completion[item.word] = item.kind
    end
  end

  -- Document symbols, as the client turns them into list items.
  local res = vim.lsp.buf_request_sync(good, 'textDocument/documentSymbol',
    { textDocument = vim.lsp.util.make_text_document_params() }, 5000)
  out.symbols = {}
  for _, r in pairs(res or {}) do
    for _, item in ipairs(vim.lsp.util.symbols_to_items(r.result or {}, good)) do
      table.insert(out.symbols, { text = item.text, lnum = item.lnum, col = item.col })
    end
  end

  -- Semantic tokens, decoded with the legend the server announced.
  local caps = client.server_capabilities or client.resolved_capabilities or {}
  local legend = caps.semanticTokensProvider.legend.tokenTypes
  local st = client.request_sync('textDocument/semanticTokens/full',
    { textDocument = vim.lsp.util.make_text_document_params(good) }, 5000, good)
  local data = st.result.data
  local lines = vim.api.nvim_buf_get_lines(good, 0, -1, false)
  out.tokens = {}
  local line, start = 0, 0
  for i = 1, #data, 5 do
    if data[i] ~= 0 then start = 0 end
    line = line + data[i]
    start = start + data[i + 1]
    local text = string.sub(lines[line + 1], start + 1, start + data[i + 2])
    table.insert(out.tokens, string.format('%d:%d %s %s', line + 1, start + 1, legend[data[i + 3] + 1], text))
  end

  -- The code lens above Add, and the listing its command answers with.
  vim.lsp.codelens.refresh()
  vim.wait(5000, function() return #(vim.lsp.codelens.get(good) or {}) > 0 end, 20)
  local lenses = vim.lsp.codelens.get(good) or {}
  out.lenses = #lenses
  if lenses[1] and lenses[1].command then
    out.lens_title = lenses[1].command.title
    local r = client.request_sync('workspace/executeCommand', lenses[1].command, 5000, good)
    out.listing = r and r.result or ''
  end
  -- Run as a user runs it, on the procedure's line: the listing is shown as a message.
  local shown = nil
  vim.lsp.handlers['window/showMessage'] = function(_, result) shown = result.message end
  vim.api.nvim_win_set_cursor(0, { 2, 0 })
  vim.lsp.codelens.run()
  vim.wait(5000, function() return shown ~= nil end, 20)
  out.shown = shown or ''

  -- The client stops the server: shutdown, then exit.
  vim.lsp.stop_client(client_id)
  vim.wait(5000, function() return exit_code ~= nil end, 20)
  out.exit_code = exit_code
end)

if not ok then out.error = tostring(err) end
write_and_quit()
