// The Squirrel chapter: the engine's commands called from Squirrel, a character that walks in and
// out, a chime, and a function that the own script binds to a word of its own.
print("Squirrel から " + getGameName() + " を動かしています。 ");

// Several results come back as one array.
local now = getLocalTime();
print(format("今日は %d年%d月%d日。 ", now[0], now[1], now[2]));
local cursor = getCursorPos();
print(format("カーソルは %d, %d にあります。 ", cursor[0], cursor[1]));

// A character walks in from the right while a chime sounds (once the sound scene has made the sound
// device), then fades away. The walk is a generator: the own script resumes it once a frame
// (squ_walk) and draws that frame itself, answering the player between two steps (the window's
// close box at once), which a loop of draw and sleep here could not do.
function walk() {
  sp(12, "chara/wick.png", 0, 0);
  sp_ref(12);
  sp_xy(12, 1480, 420);
  sp_ax(12, 880, 1200, 3, 0x100);
  if (existFile("sound/chime.wav")) sd(4, "sound/chime.wav", 0, 0, 100, 60, 1, 0);
  do { yield 1; } while (sp_alv(12, 12) != 0);
  sp_aa(12, 0, 600, 0, 0x120);  // fade out, deleted at the end
  do { yield 1; } while (sp_alv(12, 12) != 0);
  return 0;
}
walker <- walk();
// One step of the walk: 1 while it goes on, 0 once it is over.
function squ_walk() {
  return resume walker;
}

// Shift-JIS text stays whole in Squirrel's literals: ソ and 表 end in a backslash byte.
function squ_title(text) {
  return "『" + text + "』のソースは表にあります。";
}
