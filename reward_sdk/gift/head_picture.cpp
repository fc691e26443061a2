/*
 * Turns a user id into a cache file name, a download address and a sprite, using only its
 * arguments. Ids may hold arbitrary bytes, so FileName replaces unusual ones by an MD5 digest,
 * while Url percent-encodes them.
 */
#include "reward_sdk/gift/head_picture.hpp"

#include <cstdio>

#include "platform/crypto/crypto.hpp"

namespace Tarnvale::Sdk::Gift::HeadPicture {

namespace {

constexpr std::size_t kLongestPlainId = 64;

bool plainIdCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// An empty id is not plain, so it too gets a digest name.
bool plainId(std::string_view id) {
    if (id.empty() || id.size() > kLongestPlainId) return false;
    for (char c : id)
        if (!plainIdCharacter(c)) return false;
    return true;
}

} // namespace

std::string FileName(std::string_view userId) {
    // '~' never occurs in a plain id, so a digest name cannot meet a plain one.
    if (plainId(userId)) return "fbhead_" + std::string(userId) + ".png";
    return "fbhead_~" + platform::crypto::md5Hex(userId) + ".png";
}

std::string Url(std::string_view endpoint, std::string_view userId) {
    if (endpoint.empty()) return {};
    while (!endpoint.empty() && endpoint.back() == '/') endpoint.remove_suffix(1);
    std::string id;
    for (char c : userId) {
        // Dots too: an id of ".." must not climb out of the endpoint's path.
        if (plainIdCharacter(c)) {
            id.push_back(c);
        } else {
            // Room for '%', two digits and the closing zero: '.' becomes "%2E".
            char hex[4];
            // Through unsigned char first, since a negative char such as 0xC3 would widen to
            // FFFFFFC3 and be cut to "%FF".
            std::snprintf(hex, sizeof hex, "%%%02X", unsigned(static_cast<unsigned char>(c)));
            id += hex;
        }
    }
    return std::string(endpoint) + "/" + id + "/picture?width=200&height=200";
}

std::shared_ptr<const platform::Sprite> MakeSprite(std::string_view userId, std::string file, int width, int height) {
    auto texture = std::make_shared<platform::Texture>();
    texture->name = FileName(userId);
    texture->name.resize(texture->name.size() - 4); // without ".png", as texture names are
    texture->file = std::move(file);
    texture->width = width;
    texture->height = height;
    auto sprite = std::make_shared<platform::Sprite>();
    // Copied before the move below empties the texture pointer.
    sprite->name = texture->name;
    sprite->texture = std::move(texture);
    sprite->nativeSize = platform::Vec2(float(width), float(height));
    return sprite;
}

} // namespace Tarnvale::Sdk::Gift::HeadPicture
