/*
 * Exercises the GL helpers against a real off-screen context: pixel read-back, PNG writing, the
 * texture cache and shader programs. The fixture opens the context before a test body runs and
 * skips the test where there is none. Pictures go through the temp directory, written by writePng
 * and read back by stb or by the cache, and are removed at the end.
 */
#include "platform/render/gl/gl_util.hpp"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <filesystem>

#include "platform/core/resources.hpp"

namespace fs = std::filesystem;
using namespace platform;

namespace {

class GlUtil : public ::testing::Test {
protected:
    // Built with the fixture, before SetUp, so the GL calls in the test bodies have a current
    // context.
    gl::OffscreenContext context{64, 32};
    void SetUp() override {
        if (!context.ok()) GTEST_SKIP() << "no GL context on this machine";
    }
};

TEST_F(GlUtil, ReadsTheFrameTopRowFirstAndWritesItAsPng) {
    // Bottom half red, top half blue: the read-back must put blue first.
    glEnable(GL_SCISSOR_TEST);
    // GL counts rows from the bottom, so y 0 to 15 is the lower half. The scissor box limits
    // glClear too, which is how one clear paints half a frame.
    glScissor(0, 0, 64, 16);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, 16, 64, 16);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    auto px = gl::readPixels(64, 32);
    ASSERT_EQ(px.size(), 64u * 32u * 4u);
    // Four bytes a pixel: index 2 is the blue of the first pixel, and 31 * 64 * 4 is the red of
    // the first pixel in the last row.
    EXPECT_EQ(px[2], 255);                       // top-left is blue
    EXPECT_EQ(px[(31 * 64) * 4 + 0], 255);       // bottom-left is red

    const auto file = (fs::temp_directory_path() / "orchard_gl_util_test.png").string();
    ASSERT_TRUE(gl::writePng(file, 64, 32, px));
    int w = 0, h = 0, n = 0;
    // Asking for 4 channels gives RGBA whatever the file holds, so index 2 is blue here as well.
    stbi_uc* back = stbi_load(file.c_str(), &w, &h, &n, 4);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);
    EXPECT_EQ(back[2], 255);
    stbi_image_free(back);
    fs::remove(file);
}

TEST_F(GlUtil, UnreadableTexturesDrawWhiteAndAreCachedOnce) {
    gl::TextureCache cache;
    const auto missing = (fs::temp_directory_path() / "orchard_no_such_texture.png").string();
    const gl::GlTexture& a = cache.get(missing);
    // A failed load still takes an entry, one that shares the white texture's id. The white
    // texture itself is not counted in size().
    EXPECT_EQ(a.id, cache.white().id);
    EXPECT_EQ(cache.size(), 1u);
    cache.get(missing);
    EXPECT_EQ(cache.size(), 1u);
    // The cast picks the overload taking a Texture; a bare nullptr would not say which is meant.
    EXPECT_EQ(cache.get(static_cast<const Texture*>(nullptr)).id, cache.white().id);
}

TEST_F(GlUtil, LoadsAPngAndKeepsRepeatAndClampApart) {
    const auto file = (fs::temp_directory_path() / "orchard_gl_util_tex.png").string();
    std::vector<std::uint8_t> px(4 * 2 * 4, 200);
    ASSERT_TRUE(gl::writePng(file, 4, 2, px));
    gl::TextureCache cache;
    const auto& r = cache.get(file, gl::Wrap::Repeat);
    EXPECT_NE(r.id, 0u);
    EXPECT_NE(r.id, cache.white().id);
    EXPECT_EQ(r.width, 4);
    EXPECT_EQ(r.height, 2);
    // The wrap mode is part of what tells entries apart, so one file gives two GL textures. The
    // reference r is read after this second get, so it has to survive a later insertion.
    const auto& c = cache.get(file, gl::Wrap::Clamp);
    EXPECT_NE(c.id, r.id);
    EXPECT_EQ(cache.size(), 2u);
    fs::remove(file);
}

TEST_F(GlUtil, ABrokenShaderLeavesAnEmptyProgram) {
    // The stray word fails to compile in the vertex stage, and the program must then test false.
    gl::Program bad("broken", "#version 330 core\nvoid main(){ nonsense }", "#version 330 core\nvoid main(){}");
    EXPECT_FALSE(bad);
    gl::Program good("ok", "#version 330 core\nvoid main(){ gl_Position = vec4(0); }",
                     "#version 330 core\nout vec4 c; void main(){ c = vec4(1); }");
    EXPECT_TRUE(good);
}

} // namespace
