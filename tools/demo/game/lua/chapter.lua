-- The Lua chapter: the engine's commands called from Lua, the own script's variables read and
-- written, and functions that the own script binds to words of its own.

-- A line on the console, as print writes it, but none in jump mode: the run ahead to a page that the
-- backlog went back to loads this file again on its way.
function say(text)
  if getMode() < 8 then print(text) end
end

say('Lua から ' .. getGameName() .. ' を動かしています。 ')

-- Shift-JIS text stays whole: a name taken apart character by character and reversed.
local name = 'アンバーウィック'
local letters = {}
for c in eachmbc(name) do letters[#letters + 1] = c end
say(#letters .. '文字、逆から読むと ' .. string.reverse(name) .. '。 ')

-- Commands with several results, and variables shared with the own script.
local year, month, day = getLocalTime()
say(string.format('今日は %d年%d月%d日、', year, month, day) .. '日曜から数えて' .. getWeek(year, month, day) .. '日目。 ')
newScriptString('lua_note')
setScriptString('lua_note', 'Lua が書いた文字列')
setScriptInteger(41, getScriptInteger(1) * 10)

-- Amber walks in from the left while the next page already shows: Lua starts her motion and
-- returns at once, and the page's wait draws the frames.
sp(10, 'chara/amber.png', 0, 0)
sp_xy(10, -200, 350)
sp_ax(10, 300, 900, 3, 0x100)

function lua_sum(a, b)
  return a + b
end
