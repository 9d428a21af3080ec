#pragma once
// A cursor movie made by the demo's own movie builder, for tests of the cursor's scale and input.
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"
#include "tools/demo/movie_builder.h"

namespace apptest {

// A cursor movie of the given stage size holding the default cursor picture, written to `file`.
inline void writeCursorMovie(const std::filesystem::path& file, int width, int height) {
    demo::Movie movie;
    movie.file = "cursor.swf";
    movie.width = width;
    movie.height = height;
    demo::Clip picture;
    picture.name = "default_cursor";
    picture.w = picture.h = 16;
    movie.clips = {picture};
    const swf::Bytes bytes = demo::buildMovie(movie);
    testsupport::writeFile(file, std::string(bytes.begin(), bytes.end()));
}

}  // namespace apptest
