// The backlog pages of a save-state text: texts, tags, logged sprites and the nine page arrays.
#pragma once

class SaveText;

// Empties every page's text, tag and sprites, then fills them from the "msgBuffer" and "msgImage"
// lines and the page arrays. A missing view array reads as offsets 0 and zoom 100; the other page
// arrays keep what they held before.
void restoreSavedBacklog(const SaveText& save);
