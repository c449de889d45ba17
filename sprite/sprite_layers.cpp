// Sprite groups and draw order.
#include "sprite/sprite_layers.h"

#include <climits>

#include <boost/unordered_set.hpp>

#include "display/engine_hooks.h"
#include "sprite/sprite_object.h"
#include "sprite/sprite_slots.h"

// Keeps group membership in two maps that mirror each other: g_mapSpriteChild finds a member's
// key, g_mapSpriteLayer gives the members in key order. linkSpriteLayer and unlinkSpriteLayer
// change both together, and the key stored in the first map is what finds the entry in the second.
// Deletion order and the dirty marking for child sprites are read from the same maps.
boost::unordered_map<int, boost::unordered_map<int, int>> g_mapSpriteChild;
std::map<int, std::map<int, int>> g_mapSpriteLayer;

int spriteSortKey(int spriteNumber, int drawOrder) {
  if (drawOrder == 0) return spriteNumber;
  // Computed in 64 bits so a huge order cannot overflow before the clamp. Sprite 5 with order 2
  // gets 5 + 2048 = 2053.
  int64_t key = static_cast<int64_t>(spriteNumber) + static_cast<int64_t>(drawOrder) * 1024;
  if (key > INT_MAX) return INT_MAX;
  if (key < INT_MIN) return INT_MIN;
  return static_cast<int>(key);
}

void linkSpriteLayer(int spriteNumber, int group, int drawOrder) {
  // The old entry goes first: with a changed draw order its former key would otherwise stay in the
  // layer map.
  unlinkSpriteLayer(spriteNumber, group);
  int key = spriteSortKey(spriteNumber, drawOrder);
  g_mapSpriteChild[group][spriteNumber] = key;
  g_mapSpriteLayer[group][key] = spriteNumber;
}

void unlinkSpriteLayer(int spriteNumber, int group) {
  auto g = g_mapSpriteChild.find(group);
  if (g == g_mapSpriteChild.end()) return;
  auto m = g->second.find(spriteNumber);
  if (m == g->second.end()) return;
  auto layer = g_mapSpriteLayer.find(group);
  if (layer != g_mapSpriteLayer.end()) {
    auto e = layer->second.find(m->second);
    // Clamped keys can coincide, and a later link then overwrites the entry, so it is erased only
    // if it still names this sprite.
    if (e != layer->second.end() && e->second == spriteNumber) layer->second.erase(e);
  }
  g->second.erase(m);
}

namespace {
void collectInto(int n, std::vector<int>& out, boost::unordered_set<int>& seen) {
  if (!seen.insert(n).second) return;  // a group nested into itself is visited once
  if (n != 0) {
    auto g = g_mapSpriteLayer.find(n);
    if (g != g_mapSpriteLayer.end()) {
      std::vector<int> members;
      for (auto& e : g->second) members.push_back(e.second);
      for (int m : members) collectInto(m, out, seen);
    }
  }
  out.push_back(n);
}
}  // namespace

std::vector<int> collectSpriteDeletion(int spriteNumber) {
  std::vector<int> out;
  boost::unordered_set<int> seen;
  collectInto(spriteNumber, out, seen);
  return out;
}

void dropOrphanGroups() {
  auto top = g_mapSpriteChild.find(0);
  // Collected first, since erasing inside the loop would invalidate its iterator.
  std::vector<int> drop;
  for (auto& g : g_mapSpriteChild) {
    if (g.first == 0) continue;
    if (top == g_mapSpriteChild.end() || !top->second.count(g.first)) drop.push_back(g.first);
  }
  for (int g : drop) {
    g_mapSpriteChild.erase(g);
    g_mapSpriteLayer.erase(g);
  }
}

void clearSpriteLayers() {
  g_mapSpriteChild.clear();
  g_mapSpriteLayer.clear();
}

void markAllSpritesDirty() {
  for (int n = 0; n < kSpriteCount; ++n)
    for (int b = 0; b < 2; ++b)
      if (Sprite* s = *spriteBuffer(n, b)) s->dirty = 1;
}

// A child's world matrix depends on the screen size through its group sprite's.
void markChildSpritesDirty() {
  for (const auto& group : g_mapSpriteChild) {
    if (group.first == 0) continue;
    for (const auto& member : group.second) {
      if (member.first < 0 || member.first >= kSpriteCount) continue;
      for (int b = 0; b < 2; ++b)
        if (Sprite* s = *spriteBuffer(member.first, b)) s->dirty = 1;
    }
  }
}
