/*
 * Turns the shop table and the sprite list from JSON text into rows and names, and writes the
 * 9-slice borders of pictures back out as JSON. Both readers set the error text only on failure
 * and leave it untouched otherwise, so callers should pass in an empty one.
 */
#include "tools/art/art.hpp"

#include <nlohmann/json.hpp>

namespace art {

using nlohmann::ordered_json;

std::vector<ShopRow> readShopTable(const std::string& jsonText, std::string& error) {
    std::vector<ShopRow> rows;
    // The false turns exceptions off: malformed text comes back as a discarded value, which the
    // next test catches.
    const auto doc = ordered_json::parse(jsonText, nullptr, false);
    if (doc.is_discarded() || !doc.is_array()) {
        error = "the shop item table is not a JSON array";
        return rows;
    }
    for (const auto& item : doc) {
        if (!item.is_object()) continue;
        ShopRow row;
        if (auto it = item.find("id"); it != item.end() && it->is_number_integer()) row.id = it->get<int>();
        if (auto it = item.find("icon"); it != item.end() && it->is_string()) row.icon = it->get<std::string>();
        if (auto it = item.find("trailingIcon"); it != item.end() && it->is_string())
            row.trailingIcon = it->get<std::string>();
        if (auto it = item.find("mainColor"); it != item.end() && it->is_string()) {
            // A colour that does not parse, such as "red", leaves the row at its default white.
            Col c;
            if (parseHex(it->get<std::string>(), c)) row.mainColor = c;
        }
        if (!row.icon.empty()) rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::string> readManifest(const std::string& jsonText, std::string& error) {
    std::vector<std::string> names;
    const auto doc = ordered_json::parse(jsonText, nullptr, false);
    const auto list = doc.is_object() ? doc.find("sprites") : doc.end();
    // The order matters: the list is looked into only once it is known to exist.
    if (doc.is_discarded() || !doc.is_object() || list == doc.end() || !list->is_array()) {
        error = "the sprite list has no \"sprites\" array";
        return names;
    }
    for (const auto& name : *list)
        if (name.is_string()) names.push_back(name.get<std::string>());
    return names;
}

std::string bordersJson(const std::vector<Picture>& pictures) {
    ordered_json borders = ordered_json::object();
    // A picture without a border gets no entry, and the entries keep the order of the pictures.
    for (const Picture& p : pictures)
        if (p.border.any()) borders[p.path] = {p.border.left, p.border.bottom, p.border.right, p.border.top};
    ordered_json doc;
    doc["about"] = "9-slice borders of the drawn sprites, in pixels: [left, bottom, right, top]. The corners keep "
                   "their size and the edges stretch one way only when an image of type Sliced is drawn.";
    doc["borders"] = std::move(borders);
    return doc.dump(2) + "\n";
}

} // namespace art
