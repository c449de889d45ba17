// The first frame of an animation file as a still picture, for the backlog's page pictures: the
// first frame chunk of an AVI (motion-JPEG) or "MJPG" container decoded as JPEG or PNG.
#pragma once
#include <cstddef>
#include <cstdint>

struct Image;

// From the file's bytes: 1 with *out set (owned by the caller), 1 with *out null for a file that
// has no still frame ("THOR" movies, a first chunk that ends the frames), or 0 after a report.
// Every offset and chunk size is checked against size.
int decodeMovieFirstFrame(const uint8_t* data, size_t size, Image** out);
// The same for a game file read through the archives.
int loadMovieFirstFrame(const char* path, Image** out);
