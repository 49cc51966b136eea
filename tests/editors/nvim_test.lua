-- Run by nvim_test.sh in headless Neovim on a.ovh, with ovrin-db lsp attached by the manual's
-- lines: what an author does, and what Neovim's own client and syntax show for it.
local failures = {}
local function check(ok, what)
  io.stdout:write((ok and "ok: " or "FAILED: ") .. what .. "\n")
  if not ok then table.insert(failures, what) end
end
local function finish()
  if #failures > 0 then vim.cmd("cquit 1") else vim.cmd("qall!") end
end

-- Every diagnostics notice counted, as the client shows them.
local published = 0
local show = vim.lsp.handlers["textDocument/publishDiagnostics"]
vim.lsp.handlers["textDocument/publishDiagnostics"] = function(...)
  published = published + 1
  return show(...)
end

local main = vim.api.nvim_get_current_buf()
check(vim.bo.filetype == "ovrin", "*.ovh is of file type ovrin")
local started = vim.wait(10000, function()
  return #vim.lsp.buf_get_clients(main) > 0 and published > 0
end)
check(started, "the server started and sent diagnostics")
-- Without it K would run man, and the rest can only fail.
if not started then return finish() end
vim.wait(500)
check(#vim.diagnostic.get(main) == 0, "a.ovh has no diagnostics")

-- A slip typed into the reference's target: a diagnostic at its column.
local line = vim.fn.getline(4)
local target = string.find(line, "keys", 1, true)
vim.api.nvim_win_set_cursor(0, { 4, target - 1 })
vim.api.nvim_feedkeys("ix\27", "x", false)
local slip
vim.wait(5000, function()
  slip = vim.diagnostic.get(main)[1]
  return slip ~= nil
end)
check(slip ~= nil and slip.lnum == 3 and slip.col == target - 1 and
      slip.message:find("unknown name 'xkeys'", 1, true) ~= nil,
      "the slip is shown at its column: " .. vim.inspect(slip and { slip.lnum, slip.col, slip.message }))
vim.cmd("silent undo")
check(vim.wait(5000, function() return #vim.diagnostic.get(main) == 0 end), "undone, it goes")

-- gd on the reference's target: its section, in the other file.
vim.api.nvim_win_set_cursor(0, { 4, target })
vim.api.nvim_feedkeys("gd", "x", false)
check(vim.wait(5000, function() return vim.fn.expand("%:t") == "b.ovh" end), "gd opens b.ovh")
local row, col = unpack(vim.api.nvim_win_get_cursor(0))
check(row == 2 and col == #"@section ", "gd stands on the name of '@section keys'")
local other = vim.api.nvim_get_current_buf()
local reports = {}
for _, d in ipairs(vim.diagnostic.get(other)) do
  -- Columns as Neovim counts them, in bytes.
  table.insert(reports, (d.lnum + 1) .. ":" .. (d.col + 1) .. " " .. d.message)
end
local stray = string.find(vim.fn.getline(3), "a]b", 1, true) + 1
check(#reports == 2 and reports[1]:find("^3:" .. stray .. " ']' without a reference") ~= nil and
      reports[2]:find("^4:1 unknown directive '@sectoin'") ~= nil,
      "b.ovh's diagnostics, checked with a.ovh: " .. vim.inspect(reports))
vim.cmd("buffer " .. main)

-- Completion after "](", where an editor that pairs brackets has put the ")": the names.
vim.api.nvim_buf_set_lines(main, 4, 4, false, { "  [Выход]()" })
vim.api.nvim_win_set_cursor(0, { 5, #"  [Выход](" })
-- The client sends a change a moment after it is made.
vim.wait(500)
local params = vim.lsp.util.make_position_params()
local answers = vim.lsp.buf_request_sync(main, "textDocument/completion", params, 5000) or {}
local labels = {}
for _, answer in pairs(answers) do
  for _, item in ipairs(answer.result and answer.result.items or {}) do
    table.insert(labels, item.label)
  end
end
table.sort(labels)
check(table.concat(labels, " ") == "keys main", "completion after ]( lists " .. table.concat(labels, " "))
vim.api.nvim_buf_set_lines(main, 4, 5, false, {})

-- K on the menu line: a window with the line's screen columns.
vim.api.nvim_win_set_cursor(0, { 4, 1 })
vim.api.nvim_feedkeys("K", "x", false)
local hover = ""
vim.wait(5000, function()
  for _, win in ipairs(vim.api.nvim_list_wins()) do
    if vim.api.nvim_win_get_config(win).relative ~= "" then
      hover = table.concat(vim.api.nvim_buf_get_lines(vim.api.nvim_win_get_buf(win), 0, -1, false), "\n")
    end
  end
  return hover ~= ""
end)
check(hover:find("columns 3–11", 1, true) ~= nil and hover:find("columns 14–20", 1, true) ~= nil and
      hover:find("  Клавиши    История", 1, true) ~= nil,
      "K shows the screen columns:\n" .. hover)

-- The syntax file's colours, a.ovh and b.ovh.
local function group(buf, lnum, text, nth)
  local l = vim.api.nvim_buf_get_lines(buf, lnum - 1, lnum, false)[1]
  local at = 0
  for _ = 1, nth or 1 do at = string.find(l, text, at + 1, true) end
  return vim.api.nvim_buf_call(buf, function()
    return vim.fn.synIDattr(vim.fn.synID(lnum, at, 1), "name")
  end)
end
local expected = {
  { main, 1, "@database", "ovrinDirective" }, { main, 1, "Проба", "ovrinTitle" },
  { main, 2, "main", "ovrinName" }, { main, 2, "Меню", "ovrinTitle" },
  { main, 3, "@centre", "ovrinDirective" }, { main, 4, "Клавиши", "ovrinReference" },
  { main, 4, "keys", "ovrinTarget" }, { main, 4, "#2", "ovrinTargetNumber" },
  { other, 1, "#", "ovrinComment" }, { other, 2, "#2", "ovrinNumber" },
  { other, 3, "[[", "ovrinDoubled" }, { other, 3, "]", "ovrinStrayBracket", 4 },
  { other, 4, "@sectoin", "ovrinUnknownDirective" },
}
for _, e in ipairs(expected) do
  local got = group(e[1], e[2], e[3], e[5])
  check(got == e[4], "line " .. e[2] .. " '" .. e[3] .. "' is " .. e[4] .. " (" .. got .. ")")
end
finish()
