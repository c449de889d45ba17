// The Squirrel chapter: the engine's commands called from Squirrel, a character that walks in and
// out, a chime, and a function that the own script binds to a word of its own.

// A line on the console, as print writes it, but none in jump mode: the run ahead to a page that the
// backlog went back to loads this file again on its way.
function say(text) {
  if (getMode() < 8) print(text);
}

say("Squirrel から " + getGameName() + " を動かしています。 ");

// Several results come back as one array.
local now = getLocalTime();
say(format("今日は %d年%d月%d日。 ", now[0], now[1], now[2]));
local cursor = getCursorPos();
say(format("カーソルは %d, %d にあります。 ", cursor[0], cursor[1]));

// A character walks in from the right while a chime sounds (once the sound scene has made the sound
// device), then fades away. The walk is a generator: the own script resumes it once a frame
// (squ_walk) with the time since the walk began on the scenes' clock, which stands still while the
// quit question is up, and whether the player asked to hurry; it draws that frame itself, answering
// the player between two steps (the window's close box at once), which a loop of draw and sleep here
// could not do. Each step places Wick for that time, so after いいえ he goes on from where he stood.
// Wick is moved by hand, not by a motion: each change is followed by fresh(), so the frame's draw2
// shows it (a frame with nothing moved draws nothing).
walk_time <- 0;
walk_hurry <- 0;
function walk() {
  sp(12, "chara/wick.png", 0, 0);
  sp_ref(12);
  sp_xy(12, 1480, 420);
  fresh();
  if (existFile("sound/chime.wav")) sd(4, "sound/chime.wav", 0, 0, 100, 60, 1, 0);
  // In over 1.2 s, slowing down as he arrives (the cubic ease-out of the motion commands' easing 3);
  // a click puts him where he was going.
  local from = walk_time;
  for (local t = 0; t < 1200 && walk_hurry == 0; t = walk_time - from) {
    local rest = 1.0 - t / 1200.0;
    sp_xy(12, 880 + 600 * rest * rest * rest, 420);
    fresh();
    yield 1;
  }
  sp_xy(12, 880, 420);
  fresh();
  yield 1;  // the click that ended the walk in does not end the fade as well
  // Out over 0.6 s, fading; a click ends the fade.
  from = walk_time;
  for (local t = 0; t < 600 && walk_hurry == 0; t = walk_time - from) {
    sp_a(12, 255 - 255 * t / 600);
    fresh();
    yield 1;
  }
  sp_d(12);
  fresh();
  return 0;
}
walker <- walk();
// One step of the walk at ms since it began, hurried when hurry is not 0: 1 while it goes on, 0 once
// it is over.
function squ_walk(ms, hurry) {
  walk_time = ms;
  walk_hurry = hurry;
  return resume walker;
}

// Shift-JIS text stays whole in Squirrel's literals: ソ and 表 end in a backslash byte.
function squ_title(text) {
  return "『" + text + "』のソースは表にあります。";
}
