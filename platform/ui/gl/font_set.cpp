/*
 * Maps the font files into memory and opens SDL_ttf faces over those mappings, one for each kind
 * and pixel size asked for. faceFor chooses between the Latin and the CJK face by which has the
 * glyph, and gets both through face, which answers from the cache or opens the face on first use.
 * An open face reads from its mapping, so the mappings must outlive the faces, and the faces must
 * be closed before SDL_ttf shuts down. face stamps what it returns with the clock that tick
 * advances, and trim closes the faces with the oldest stamps.
 */
#include "platform/ui/gl/font_set.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdint>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/log.hpp"

namespace platform::gl {

FontSet::MappedFile::MappedFile(const std::string& path) {
    if (path.empty()) return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    // Only a non-empty regular file is mapped: mmap refuses a length of zero, and the INT32_MAX
    // limit keeps the size within the int that SDL_RWFromConstMem takes in face. On failure data_
    // stays null and size_ 0.
    if (::fstat(fd, &st) == 0 && st.st_size > 0 && S_ISREG(st.st_mode) && std::uint64_t(st.st_size) <= INT32_MAX) {
        void* p = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) {
            data_ = p, size_ = std::size_t(st.st_size);
            // Glyphs are read here and there: no read-ahead of pages nobody asked for.
            ::madvise(data_, size_, MADV_RANDOM);
        }
    }
    ::close(fd); // the mapping keeps the file
}

FontSet::MappedFile::~MappedFile() {
    if (data_) ::munmap(data_, size_);
}

FontFiles FontFiles::debianDefaults() {
    return {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
            "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0};
}

FontSet::FontSet(FontFiles files)
    : regular_(std::make_unique<MappedFile>()), bold_(std::make_unique<MappedFile>()), cjk_(std::make_unique<MappedFile>()),
      cjkIndex_(files.cjkFaceIndex) {
    if (TTF_Init() != 0) {
        Log::error(cat("UI texts are not drawn: SDL_ttf does not start (", TTF_GetError(), ")"));
        // The empty mappings from the initialiser list stay in place, so ok() can still
        // dereference regular_ and answers false.
        return;
    }
    ttfStarted_ = true;
    regular_ = std::make_unique<MappedFile>(files.regular);
    if (regular_->empty()) {
        Log::error(cat("UI texts are not drawn: font file '", files.regular, "' cannot be read"));
        return;
    }
    bold_ = std::make_unique<MappedFile>(files.bold);
    if (bold_->empty() && !files.bold.empty())
        Log::warning(cat("bold UI texts use the regular font made bold: '", files.bold, "' cannot be read"));
    cjk_ = std::make_unique<MappedFile>(files.cjk);
    if (cjk_->empty())
        Log::warning(cat("CJK characters in UI texts have no font: '", files.cjk, "' cannot be read"));
}

FontSet::~FontSet() {
    // Fonts close while SDL_ttf is still running; the mappings they read from are members and go
    // only after this body.
    for (auto& [key, f] : faces_) TTF_CloseFont(f->font);
    faces_.clear();
    if (ttfStarted_) TTF_Quit();
}

Face* FontSet::face(FaceKind kind, int pixelSize) {
    if (!ok()) return nullptr;
    pixelSize = std::clamp(pixelSize, 1, 4096);
    // Clamped to 4096, the size stays clear of the kind in the top byte: Bold at 24 px gives 1 <<
    // 24 | 24 = 0x01000018.
    const std::uint32_t key = std::uint32_t(kind) << 24 | std::uint32_t(pixelSize);
    if (auto it = faces_.find(key); it != faces_.end()) {
        it->second->lastUse = clock_;
        return it->second.get();
    }
    const MappedFile* file = regular_.get();
    long index = 0;
    bool synthBold = false;
    switch (kind) {
    case FaceKind::Regular: break;
    case FaceKind::Bold:
        if (!bold_->empty()) file = bold_.get();
        else synthBold = true;
        break;
    case FaceKind::Cjk:
    case FaceKind::CjkBold:
        if (cjk_->empty()) return nullptr;
        file = cjk_.get();
        index = cjkIndex_;
        synthBold = kind == FaceKind::CjkBold;
        break;
    }
    // Tested after the cache, so sizes opened before a failure keep working, while no new size of
    // this kind is tried.
    if (failed_[int(kind)]) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(file->data(), int(file->size()));
    // The 1 hands rw over to SDL_ttf, which frees it when the font closes and also when opening
    // fails.
    TTF_Font* font = rw ? TTF_OpenFontIndexRW(rw, 1, pixelSize, index) : nullptr;
    if (!font) {
        // A file that is there but is no font this FreeType reads: said once, then skipped.
        Log::error(cat("UI font face ", int(kind), " at ", pixelSize, " px does not open: ", TTF_GetError()));
        failed_[int(kind)] = true;
        return nullptr;
    }
    if (synthBold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    auto f = std::make_unique<Face>();
    f->font = font;
    f->id = nextId_++;
    f->kind = kind;
    f->pixelSize = pixelSize;
    f->ascent = TTF_FontAscent(font);
    f->descent = TTF_FontDescent(font);
    f->lineSkip = TTF_FontLineSkip(font);
    f->lastUse = clock_;
    return (faces_[key] = std::move(f)).get();
}

Face* FontSet::faceFor(char32_t cp, bool bold, int pixelSize) {
    Face* latin = face(bold ? FaceKind::Bold : FaceKind::Regular, pixelSize);
    if (!latin || TTF_GlyphIsProvided32(latin->font, Uint32(cp))) return latin;
    if (Face* cjk = face(bold ? FaceKind::CjkBold : FaceKind::Cjk, pixelSize); cjk && TTF_GlyphIsProvided32(cjk->font, Uint32(cp)))
        return cjk;
    return latin;
}

void FontSet::trim(std::size_t keep) {
    if (faces_.size() <= keep) return;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> byUse;
    byUse.reserve(faces_.size());
    for (auto& [key, f] : faces_) byUse.emplace_back(f->lastUse, key);
    std::sort(byUse.begin(), byUse.end());
    // With five faces open and keep at 3, i runs over 0 and 1, so the two with the oldest stamps
    // close.
    for (std::size_t i = 0; i + keep < byUse.size(); ++i) {
        auto it = faces_.find(byUse[i].second);
        TTF_CloseFont(it->second->font);
        faces_.erase(it);
    }
}

} // namespace platform::gl
