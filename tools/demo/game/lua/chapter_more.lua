-- A second file in the same state: it uses what the first one defined.
function lua_title(text)
  return '『' .. text .. '』は' .. string.mblen(text) .. '文字、合計は' .. lua_sum(1, 2) .. '。'
end
