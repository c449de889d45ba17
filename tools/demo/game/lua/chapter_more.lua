-- A second file in the same state: it uses what the first one defined, and a module it requires.
local marks = require('lua.marks')
say(marks.note .. 'あります。 ')
function lua_title(text)
  return marks.open .. text .. marks.close .. 'は' .. string.mblen(text) .. '文字、合計は' .. lua_sum(1, 2) .. '。'
end
