-- The Lua chapter: the engine's commands called from Lua, the own script's variables read and
-- written, and functions that the own script binds to words of its own.
print('Lua から ' .. getGameName() .. ' を動かしています。 ')

-- Shift-JIS text stays whole: a name taken apart character by character and reversed.
local name = 'アンバーウィック'
local letters = {}
for c in eachmbc(name) do letters[#letters + 1] = c end
print(#letters .. '文字、逆から読むと ' .. string.reverse(name) .. '。 ')

-- Commands with several results, and variables shared with the own script.
local year, month, day = getLocalTime()
print(string.format('今日は %d年%d月%d日、', year, month, day) .. '日曜から数えて' .. getWeek(year, month, day) .. '日目。 ')
newScriptString('lua_note')
setScriptString('lua_note', 'Lua が書いた文字列')
setScriptInteger(41, getScriptInteger(1) * 10)

-- Frames drawn from Lua while the window keeps answering.
for i = 1, 25 do
  draw()
  sleep(20)
end

function lua_sum(a, b)
  return a + b
end
