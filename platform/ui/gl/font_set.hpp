#pragma once
// The fonts UI texts are drawn with: a Latin face (regular and bold) and a CJK face for the
// characters the Latin one lacks. A face is opened once per pixel size, each from the file mapped
// into memory once: FreeType reads the pages it needs (tables, the glyphs drawn) straight from
// the file, so a 5 MB CJK collection costs the few hundred kB of it that are used, and those are
// the system's clean file pages, not our heap.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace platform::gl {

struct FontFiles {
    std::string regular;
    std::string bold;  // empty or unreadable: the regular face made bold
    std::string cjk;   // empty or unreadable: CJK characters draw as the Latin face's boxes
    long cjkFaceIndex = 0;
    // DejaVu Sans (fonts-dejavu-core) and WenQuanYi Micro Hei (fonts-wqy-microhei).
    static FontFiles debianDefaults();
};

enum class FaceKind : std::uint8_t { Regular, Bold, Cjk, CjkBold };

struct Face {
    TTF_Font* font = nullptr;
    int id = 0;        // unique for the life of the set, never reused
    FaceKind kind = FaceKind::Regular;
    int pixelSize = 0;
    int ascent = 0;    // pixels above the baseline
    int descent = 0;   // pixels below it (negative)
    int lineSkip = 0;
    std::uint64_t lastUse = 0;
};

class FontSet {
public:
    explicit FontSet(FontFiles files);
    ~FontSet();
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    // The Latin regular face could be read: texts can be drawn.
    bool ok() const { return !regular_->empty(); }
    bool hasCjk() const { return !cjk_->empty(); }

    // The face of this kind at this size, opened on first use; null when its file is missing.
    Face* face(FaceKind kind, int pixelSize);
    // The face that draws `cp`: the Latin face when it has the glyph, else the CJK face when that
    // has it, else the Latin face (which draws its missing-glyph box).
    Face* faceFor(char32_t cp, bool bold, int pixelSize);

    // Closes the faces least recently used beyond `keep` (between frames; no Face* is held then).
    void trim(std::size_t keep);
    void tick() { ++clock_; }
    std::size_t openFaces() const { return faces_.size(); }

private:
    // A read-only mapping of a whole file; empty when it cannot be read.
    class MappedFile {
    public:
        MappedFile() = default;
        explicit MappedFile(const std::string& path);
        ~MappedFile();
        MappedFile(const MappedFile&) = delete;
        MappedFile& operator=(const MappedFile&) = delete;
        bool empty() const { return size_ == 0; }
        const void* data() const { return data_; }
        std::size_t size() const { return size_; }

    private:
        void* data_ = nullptr;
        std::size_t size_ = 0;
    };

    std::unique_ptr<MappedFile> regular_, bold_, cjk_;
    long cjkIndex_ = 0;
    bool failed_[4] = {}; // a face of this kind did not open (said once)
    bool ttfStarted_ = false;
    std::unordered_map<std::uint32_t, std::unique_ptr<Face>> faces_; // key: kind << 24 | size
    int nextId_ = 1;
    std::uint64_t clock_ = 0;
};

} // namespace platform::gl
