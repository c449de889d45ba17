// A long play without a renderer, as a game that pushes a rollback state at every page plays it:
// the rollback stack, the backlog ring and the variable that tells the pages apart.
#pragma once

// An empty ring and stack, the engine's hooks installed; g_page names the page a state was saved on.
void startLongPlay();
// Page `index` of the play: the page before it ends, its state (g_page = index) is pushed with
// pushSave 1, and the page begins with its text, taking the stack depth as its rollback point.
void showPlayPage(int index);
// Puts the ring, the stack and the variables back as a fresh process has them.
void endLongPlay();
