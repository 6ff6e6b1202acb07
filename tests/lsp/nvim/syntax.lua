-- The Vim syntax written from the grammar (editors/vim), in headless Neovim: each
-- probe's place in colours.vb has the highlight group it should. Exits 1 naming
-- the places that do not.
--   NBX_SOURCE_DIR=DIR NBX_SYNTAX_FILE=colours.vb nvim --headless -u NONE -c "luafile syntax.lua"
local source_dir = os.getenv('NBX_SOURCE_DIR')
local file = os.getenv('NBX_SYNTAX_FILE')
vim.opt.runtimepath:prepend(source_dir .. '/editors/vim')
vim.cmd('syntax on')
vim.cmd('edit ' .. vim.fn.fnameescape(file))
vim.cmd('setfiletype nimbracomp3')

-- line, column (1-based), the group's name
local probes = {
  {1, 1, 'nimbracomp3Comment'}, {1, 20, 'nimbracomp3Comment'},
  {2, 1, 'nimbracomp3Keyword'}, {2, 13, 'nimbracomp3Number'}, {2, 5, ''},
  {3, 1, 'nimbracomp3Keyword'}, {3, 10, 'nimbracomp3Keyword'},
  {4, 11, 'nimbracomp3String'}, {4, 14, 'nimbracomp3String'}, {4, 25, 'nimbracomp3Comment'},
  {5, 1, 'nimbracomp3Keyword'},
  {6, 4, 'nimbracomp3WordOperator'}, {6, 16, 'nimbracomp3Number'}, {6, 23, 'nimbracomp3Keyword'},
}
local failed = {}
for _, p in ipairs(probes) do
  local got = vim.fn.synIDattr(vim.fn.synID(p[1], p[2], 1), 'name')
  if got ~= p[3] then table.insert(failed, string.format('%d:%d is "%s", not "%s"', p[1], p[2], got, p[3])) end
end
if #failed > 0 then
  io.stderr:write(table.concat(failed, '\n') .. '\n')
  vim.cmd('cquit 1')
end
io.stdout:write(#probes .. ' places have their colours\n')
vim.cmd('qall!')
