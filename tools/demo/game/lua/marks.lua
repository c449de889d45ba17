-- A module of the Lua chapter, loaded with require: a game file like the chapter's own, found in
-- the program folder, its Shift-JIS literals kept whole (ソ and 表 end in a backslash byte).
return { open = '『', close = '』', note = 'ソースは表に' }
