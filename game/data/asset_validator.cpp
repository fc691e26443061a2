/*
 * Checks the game's data files and collects what is wrong with them as a list of problems, each
 * tied to a file. It first parses all JSON under the resource roots, then reads the configure,
 * layouts, shop and draw tables and inspects decals and component fields in the parsed documents.
 * Tables and layouts note the templates they refer to as they are read, and a last step reports
 * those that do not exist. Checks add problems and carry on where they can, so one run shows as
 * much as possible.
 */
#include "game/data/asset_validator.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>

#include "game/data/json_read.hpp"
#include "game/data/level_rules.hpp"
#include "game/data/obstacle_type.hpp"
#include "game/data/tables.hpp"
#include "platform/core/math.hpp"
#include "platform/core/resources.hpp"

namespace game {

namespace fs = std::filesystem;
using detail::json;
using platform::cat;

namespace {

// Decal lists of obstacles need index 3 (level 1 always shows it).
constexpr std::size_t minObstacleDecals = 4;
// A decal's name starts with its tint, "#RRGGBB".
constexpr std::size_t minDecalNameLength = 7;

// Counts the references to one template path, so a template missing from many layouts gives a
// single problem with a count instead of one per reference.
struct TemplateUse {
    int uses = 0;
    std::string firstUser;
};

// Good for one run: the result is moved out of it, while the parsed documents and noted templates
// would remain from the first pass.
class Checker {
public:
    explicit Checker(platform::Resources& resources) : resources_(resources) {}

    // The order matters. The scan has to come first, because the readers ask it which files are
    // malformed and the template checks walk its documents. Layouts are checked only with a
    // configure, which says how many there should be. Missing templates come last, once layouts
    // and shop have noted all they need.
    std::vector<Problem> run() {
        scanAllJson();
        const auto configure = readConfigure();
        if (configure) {
            checkConfigure(*configure);
            checkLayouts(*configure);
        }
        checkShop();
        checkDraw();
        checkObstacleTemplates();
        checkTemplateFields();
        reportMissingTemplates();
        return std::move(problems_);
    }

private:
    void add(std::string file, std::string message) { problems_.push_back({std::move(file), std::move(message)}); }

    // Field notes from the table readers become problems of that file.
    void addNotes(const std::string& file, const ReadNotes& notes) {
        // Notes may begin with the file's own name, which the problem already carries, so it is
        // cut off with its separator. For a file "Data/A", the note "Data/A: bad" becomes "bad"
        // and "Data/A.coin: bad" becomes "coin: bad"; a note that starts otherwise is kept whole.
        for (const auto& n : notes) {
            std::string message = n;
            if (message.rfind(file, 0) == 0) {
                message.erase(0, file.size());
                if (message.rfind(": ", 0) == 0) message.erase(0, 2);
                else if (!message.empty() && message.front() == '.') message.erase(0, 1);
            }
            add(file, message);
        }
    }

    bool exists(std::string_view path, std::string_view ext = ".json") const {
        return resources_.locate(path, {ext}).has_value();
    }

    // Only notes the use; whether the template exists is looked up once per path at the end of the
    // run.
    void needTemplate(const std::string& path, const std::string& user) {
        auto& use = templates_[path];
        if (use.uses++ == 0) use.firstUser = user;
    }

    // Every JSON file under every root must parse; the rest of the check skips the ones that do not.
    void scanAllJson() {
        for (const auto& root : resources_.roots()) {
            std::error_code ec;
            if (!fs::is_directory(root, ec)) continue;
            std::vector<fs::path> files;
            // The error-code forms keep an unreadable directory from throwing. A failed step ends
            // the walk of this root, and the files gathered up to then are still parsed.
            for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
                 it.increment(ec)) {
                if (it->is_regular_file(ec) && it->path().extension() == ".json") files.push_back(it->path());
            }
            // Directory iteration has no fixed order; sorting keeps the order of the parse
            // problems the same from run to run.
            std::sort(files.begin(), files.end());
            for (const auto& file : files) {
                // The key is the path below the root with forward slashes and no extension, so
                // "Prefabs/Obstacle/End.json" is stored as "Prefabs/Obstacle/End". That is the
                // form the prefix tests and the malformed lookup compare with. The extension
                // filter above guarantees the five characters that are removed.
                std::string rel = fs::relative(file, root, ec).generic_string();
                rel.erase(rel.size() - 5); // ".json"
                // The first root that has a path is the one the store reads.
                if (parsed_.count(rel) || malformed_.count(rel)) continue;
                std::ifstream in(file, std::ios::binary);
                std::stringstream text;
                text << in.rdbuf();
                try {
                    // The right side of the assignment is evaluated first, so a parse that throws
                    // leaves no empty document behind in the map.
                    parsed_[rel] = json::parse(text.str());
                } catch (const json::exception& e) { // parse errors, and numbers beyond a double
                    if (malformed_.insert(rel).second) add(rel, cat("malformed JSON: ", e.what()));
                }
            }
        }
    }

    static std::string normalise(const std::string& p) { return platform::Resources::normalise(p); }

    // Readers ask this before parsing and give up quietly, since the scan has already reported the
    // file and a second problem would only repeat it.
    bool isMalformed(const std::string& path) const { return malformed_.count(path) > 0; }

    // Gives nothing when the file is missing or malformed. The parser's notes are added before its
    // result is returned, so field problems show up whatever it returns.
    std::optional<M_Configure> readConfigure() {
        const std::string file(configurePath);
        auto text = resources_.text(file);
        if (!text) {
            add(file, "missing: the game has no tuning, levels or speeds without it");
            return std::nullopt;
        }
        if (isMalformed(file)) return std::nullopt;
        ReadNotes notes;
        auto c = parseConfigure(*text, file, &notes);
        addNotes(file, notes);
        return c;
    }

    // Reports bad values but does not correct them. The same configure goes on to the layout
    // check, where a negative file count simply makes the loop over its files run zero times.
    void checkConfigure(const M_Configure& c) {
        const std::string file(configurePath);
        if (c.RoadWidth <= 0.f) add(file, cat("RoadWidth is ", c.RoadWidth, "; the player has no room to steer"));
        if (c.LevelObstacleFileCount < 0) add(file, "LevelObstacleFileCount is negative");
        if (c.RewardLevelFileCount < 1)
            add(file, cat("RewardLevelFileCount is ", c.RewardLevelFileCount, "; four money pieces lead to no reward level"));
        if (c.ObstacleChunkLength <= 0)
            add(file, cat("ObstacleChunkLength is ", c.ObstacleChunkLength, "; generated sections would overlap"));
        for (auto d : {SectionDifficulty::Easy, SectionDifficulty::Normal, SectionDifficulty::Hard})
            if (sectionFileCount(c, d) < 0) add(file, cat(difficultyName(d), "ObstacleChunkFileCount is negative"));

        checkSpeeds(file, c.LevelSettings.Speeds);
        checkBands(file, c);
        checkTasks(file, c.TaskItemConfigure);
    }

    void checkSpeeds(const std::string& file, const std::vector<M_Speeds>& speeds) {
        // The checks below read the first and last entries, which an empty list does not have.
        if (speeds.empty()) {
            add(file, "LevelSettings.Speeds is empty: no level has a speed and layouts cannot be scaled");
            return;
        }
        // The divisor is the first speed minus 8: a first speed of 10 divides by 2, while 8 would
        // divide by zero and anything lower would turn the scale negative.
        if (speeds.front().speed <= 8.f)
            add(file, cat("LevelSettings.Speeds[0].speed is ", speeds.front().speed,
                          "; it must be above 8, since layouts are scaled by speed / (first speed - 8)"));
        if (speeds.back().speed <= 0.f)
            add(file, cat("LevelSettings.Speeds: the last speed is ", speeds.back().speed,
                          "; entries with speed <= 0 stand for it, so it must be positive"));
        // Levels must rise strictly. With levels 1, 5, 5 the third entry is reported, because an
        // equal level counts as not above the one before.
        for (std::size_t i = 1; i < speeds.size(); ++i)
            if (speeds[i].level <= speeds[i - 1].level)
                add(file, cat("LevelSettings.Speeds[", i, "].level (", speeds[i].level,
                              ") is not above the entry before it; that entry can never apply"));
    }

    // Checks the bands in two ways: that they leave no generated level uncovered, and that enough
    // section files exist for what they ask. In a band levelUL is the lowest level and levelDL the
    // highest.
    void checkBands(const std::string& file, const M_Configure& c) {
        const auto& s = c.LevelSettings;
        if (s.RandomObstacleChunks.empty()) {
            add(file, "LevelSettings.RandomObstacleChunks is empty: generated levels would have no sections");
            return;
        }
        for (std::size_t i = 0; i < s.RandomObstacleChunks.size(); ++i) {
            const auto& band = s.RandomObstacleChunks[i];
            if (band.levelUL > band.levelDL)
                add(file, cat("LevelSettings.RandomObstacleChunks[", i, "]: levelUL ", band.levelUL,
                              " is above levelDL ", band.levelDL, "; the band covers nothing"));
        }
        // Every level above the hand-made ones must fall in some band; a band with
        // levelDL >= openBandLevel is open-ended and covers all the levels above it too.
        const int first = std::max(c.LevelObstacleFileCount + 1, 1);
        // The first level of the gap being followed, or -1 while levels are covered. Runs of
        // uncovered levels are joined this way into one problem each.
        int gapStart = -1;
        auto closeGap = [&](int last) {
            add(file, cat("LevelSettings.RandomObstacleChunks: levels ", gapStart, "..", last,
                          " fall in no band (they would get the first band); the last band should have levelDL >= ",
                          openBandLevel));
            gapStart = -1;
        };
        // With 10 hand-made levels the walk starts at 11. If the bands cover 11 to 20 and then 25
        // upwards, the gap opens at 21 and is closed at 25 as levels 21..24.
        for (int level = first; level <= openBandLevel; ++level) {
            const bool covered = std::any_of(s.RandomObstacleChunks.begin(), s.RandomObstacleChunks.end(),
                                             [&](const auto& b) { return bandCovers(b, level); });
            if (!covered && gapStart < 0) gapStart = level;
            if (covered && gapStart >= 0) closeGap(level - 1);
        }
        // A gap that reaches the last level tested meets no covered level to end it, so it is
        // closed here.
        if (gapStart >= 0) closeGap(openBandLevel);

        // The draw of distinct sections needs as many files as sections, at every easing step.
        for (std::size_t i = 0; i < s.RandomObstacleChunks.size(); ++i) {
            const auto& band = s.RandomObstacleChunks[i];
            for (auto d : {SectionDifficulty::Easy, SectionDifficulty::Normal, SectionDifficulty::Hard}) {
                const int files = sectionFileCount(c, d);
                int worst = 0;
                int worstFailures = 0;
                // Runs up to and including the size of the easing list: k is the number of
                // failures, and k = 0 is the band without easing. A list of two entries is
                // therefore tried at 0, 1 and 2.
                for (int k = 0; k <= int(s.AbateDifficulty.size()); ++k) {
                    const auto n = easedCounts({band.easy, band.normal, band.hard}, k, s.AbateDifficulty);
                    const int count = d == SectionDifficulty::Easy ? n.easy : d == SectionDifficulty::Normal ? n.normal : n.hard;
                    // Strictly greater keeps the fewest failures that reach the highest count.
                    // Counts of 3, 5, 5 give a worst of 5 after 1 failure, and a worst that
                    // already holds without failures leaves the failure text out of the message.
                    if (count > worst) {
                        worst = count;
                        worstFailures = k;
                    }
                }
                if (worst > files)
                    add(file, cat("LevelSettings.RandomObstacleChunks[", i, "] (levels ", band.levelUL, "..", band.levelDL,
                                  ") asks for ", worst, " ", difficultyName(d), " sections",
                                  worstFailures > 0 ? cat(" after ", worstFailures, " failures") : std::string(),
                                  " but ", difficultyName(d), "ObstacleChunkFileCount is ", files));
            }
        }
    }

    void checkTasks(const std::string& file, const std::vector<M_TaskItem>& tasks) {
        for (std::size_t i = 0; i < tasks.size(); ++i) {
            const auto& t = tasks[i];
            const std::string at = cat("TaskItemConfigure[", i, "]");
            if (taskTypeName(t.taskType).empty()) {
                add(file, cat(at, ": taskType ", int(t.taskType), " is no task kind"));
                // An unknown kind has no name to put in the messages below, so the entry is left
                // after this one problem.
                continue;
            }
            if (!isCountedTask(t.taskType))
                add(file, cat(at, ": nothing counts ", taskTypeName(t.taskType), " tasks; the cycle would stop here"));
            if (t.targetCount < 1) add(file, cat(at, ": targetCount ", t.targetCount, " completes without playing"));
        }
    }

    // Reads one layout and returns its items (empty when missing or unreadable, both reported).
    std::optional<std::vector<M_ObstaclesItem>> layout(const std::string& path, const std::string& why) {
        const std::string file = platform::Resources::normalise(path);
        auto text = resources_.text(file);
        if (!text) {
            add(file, cat("missing: ", why));
            return std::nullopt;
        }
        if (isMalformed(file)) return std::nullopt;
        ReadNotes notes;
        auto read = parseLayout(*text, file, &notes);
        addNotes(file, notes);
        // The notes were added above, so an unreadable layout has been explained before the
        // function gives up on it.
        if (!read.ok()) return std::nullopt;
        // An item without a type is reported and noted for no template, but it stays in the
        // returned list, so its position is still checked by the caller.
        for (const auto& item : read.items) {
            if (item.type.empty()) add(file, cat("an item at z ", item.z, " has no type"));
            else needTemplate(cat("Prefabs/Obstacle/", item.type), file);
        }
        return std::move(read.items);
    }

    static int endCount(const std::vector<M_ObstaclesItem>& items) {
        return int(std::count_if(items.begin(), items.end(), [](const auto& i) { return i.type == "End"; }));
    }

    // Used for layouts that finish a level by themselves: hand-made levels, reward levels and the
    // closing section of generated ones.
    void needOneEnd(const std::string& path, const std::vector<M_ObstaclesItem>& items) {
        const int ends = endCount(items);
        if (ends == 0) add(normalise(path), "has no End: the level would never finish");
        else if (ends > 1) add(normalise(path), cat("has ", ends, " End lines; a level has exactly one"));
    }

    // Files are numbered from 1 up to the count in the configure, so a count that is too high
    // shows up as missing layouts. Road sections are the opposite case to whole levels: they are
    // joined together and must hold no End, because the closing section brings the only one.
    void checkLayouts(const M_Configure& c) {
        for (int n = 1; n <= c.LevelObstacleFileCount; ++n) {
            const auto path = handMadeLayoutPath(n);
            if (auto items = layout(path, cat("LevelObstacleFileCount is ", c.LevelObstacleFileCount)))
                needOneEnd(path, *items);
        }
        for (int n = 1; n <= c.RewardLevelFileCount; ++n) {
            const auto path = rewardLayoutPath(n);
            if (auto items = layout(path, cat("RewardLevelFileCount is ", c.RewardLevelFileCount)))
                needOneEnd(path, *items);
        }
        for (auto d : {SectionDifficulty::Easy, SectionDifficulty::Normal, SectionDifficulty::Hard}) {
            const int files = sectionFileCount(c, d);
            for (int n = 1; n <= files; ++n) {
                const auto path = sectionPath(d, n);
                auto items = layout(path, cat(difficultyName(d), "ObstacleChunkFileCount is ", files));
                if (!items) continue;
                const std::string file = normalise(path);
                if (endCount(*items) > 0) add(file, "a road section holds an End; the level would finish early");
                // The range is half-open. With a section length of 50, an item at z 0 or 49.5
                // passes and one at exactly 50 is reported.
                for (const auto& item : *items)
                    if (item.z < 0.f || item.z >= float(c.ObstacleChunkLength)) {
                        add(file, cat(item.type, " at z ", item.z, " lies outside the section (0..",
                                      c.ObstacleChunkLength, ")"));
                        // One stray item is enough to point at the section; the rest of its items
                        // are not listed.
                        break;
                    }
            }
        }
        if (auto items = layout(std::string(endSectionPath), "every generated level ends with it"))
            needOneEnd(std::string(endSectionPath), *items);
    }

    // Rows are checked independently, so one row can give several problems. The skins and trails
    // they name are only noted here and looked up with the other templates.
    void checkShop() {
        const std::string file(shopItemPath);
        auto text = resources_.text(file);
        if (!text) {
            add(file, "missing: the shop and the skin set-up have no skins");
            return;
        }
        if (isMalformed(file)) return;
        ReadNotes notes;
        auto cells = parseShopItems(*text, file, &notes);
        addNotes(file, notes);
        if (!cells) return;
        if (cells->empty()) add(file, "lists no skins");
        std::set<int> ids;
        bool starter = false;
        for (std::size_t i = 0; i < cells->size(); ++i) {
            const auto& cell = (*cells)[i];
            const std::string at = cat("[", i, "] (id ", cell.id, ")");
            // The insert fails when the id is already in the set, which marks the second and later
            // rows with that id, not the first.
            if (!ids.insert(cell.id).second) add(file, cat(at, ": id used twice; only the first row is ever found"));
            if (cell.id == 0) starter = true;
            if (cell.coin < 0) add(file, cat(at, ": negative price"));
            if (!platform::parseHtmlColor(cell.mainColor))
                add(file, cat(at, ": mainColor '", cell.mainColor, "' is no HTML colour"));
            if (cell.skin.empty()) add(file, cat(at, ": no skin"));
            else needTemplate(cat("ShopItem/Skin/", cell.skin), file);
            if (cell.trailingFX.empty()) add(file, cat(at, ": no trailingFX"));
            else needTemplate(cat("ShopItem/TrailingFX/", cell.trailingFX), file);
        }
        // Asked only when there are rows, so an empty list gets the one message about having no
        // skins.
        if (!cells->empty() && !starter) add(file, "has no starter skin (id 0), which a new player is given");
        // This trail is needed whatever the rows name, so it is noted once more outside the loop.
        needTemplate("ShopItem/TrailingFX/fx_trail", file);
    }

    void checkDraw() {
        const std::string file(drawConfigurePath);
        auto text = resources_.text(file);
        if (!text) {
            add(file, "missing: the prize draw has no odds");
            return;
        }
        if (isMalformed(file)) return;
        ReadNotes notes;
        auto draw = parseDrawConfigure(*text, file, &notes);
        addNotes(file, notes);
        if (!draw) return;
        // Both ends are allowed: 0 and 100 pass, while -1 and 100.5 do not.
        auto percent = [](float p) { return p >= 0.f && p <= 100.f; };
        if (draw->skin.empty()) add(file, "skin is empty: a draw has no odds to use");
        for (std::size_t i = 0; i < draw->skin.size(); ++i) {
            const auto& s = draw->skin[i];
            // An empty list needs its own test, because the range check below holds for a list
            // without values.
            if (s.skinProbability.empty()) add(file, cat("skin[", i, "].skinProbability is empty"));
            if (!std::all_of(s.skinProbability.begin(), s.skinProbability.end(), percent))
                add(file, cat("skin[", i, "].skinProbability has a value outside 0..100"));
        }
        // Amounts and probabilities are two parallel lists matched by position, so their lengths
        // have to agree.
        if (draw->coin.getCoinNum.size() != draw->coin.probability.size())
            add(file, cat("coin: ", draw->coin.getCoinNum.size(), " amounts but ", draw->coin.probability.size(),
                          " probabilities"));
        if (!std::all_of(draw->coin.probability.begin(), draw->coin.probability.end(), percent))
            add(file, "coin.probability has a value outside 0..100");
    }

    // Finds decal lists at any depth of a document. The results point into the parsed document and
    // are valid only while it stays unchanged. What lies inside a found list is not searched
    // again.
    static void collectDecals(const json& node, std::vector<const json*>& out) {
        if (node.is_object()) {
            for (auto it = node.begin(); it != node.end(); ++it) {
                if (it.key() == "decals") out.push_back(&it.value());
                else collectDecals(it.value(), out);
            }
        } else if (node.is_array()) {
            for (const auto& e : node) collectDecals(e, out);
        }
    }

    // Obstacle decal lists need four entries named after their tint; road chunk lists (any other
    // template) need only usable names.
    void checkObstacleTemplates() {
        for (const auto& [path, doc] : parsed_) {
            if (path.rfind("Prefabs/", 0) != 0) continue;
            const bool obstacle = path.rfind("Prefabs/Obstacle/", 0) == 0;
            std::vector<const json*> lists;
            collectDecals(doc, lists);
            for (const json* list : lists) {
                if (!list->is_array()) {
                    add(path, "decals is not a list");
                    continue;
                }
                // An empty list is left alone here, before the minimum count, which applies only
                // to obstacles that do offer decals.
                if (list->empty()) continue; // no decal choice is allowed
                if (obstacle && list->size() < minObstacleDecals)
                    add(path, cat("decals holds ", list->size(), " textures; obstacles need at least ",
                                  minObstacleDecals, " (level 1 shows the fourth)"));
                for (const auto& e : *list) {
                    if (!e.is_string() || e.get<std::string>().empty()) {
                        add(path, "decals has an entry that is not a texture name");
                        break;
                    }
                    // Only the last part of the path carries the tint:
                    // "Textures/Decals/#8A8D91_granite" gives "#8A8D91_granite", whose first seven
                    // characters are read as the colour. The length test turns away shorter names
                    // such as "#ABC" before that.
                    const std::string name = fs::path(e.get<std::string>()).filename().string();
                    if (obstacle && (name.size() < minDecalNameLength || !platform::parseHtmlColor(name.substr(0, 7)))) {
                        add(path, cat("decal '", name, "' does not start with its tint colour (#RRGGBB)"));
                        // Leaves the list after its first bad entry, so a list gives at most one
                        // problem about its names.
                        break;
                    }
                }
            }
        }
    }

    // Every field a template or layout sets must be one its component's type binds: a typo would
    // otherwise be a value silently left at its default. Types registered without a list of their
    // fields cannot be checked; a store with no types at all (a bare data check) checks nothing.
    void checkTemplateFields() {
        const auto& registry = resources_.registry();
        if (registry.empty()) return;
        for (const auto& [path, doc] : parsed_) {
            if (!isTemplate(doc)) continue;
            checkNodeFields(path, doc, "");
        }
    }

    // Any one of the three keys marks a document as a template. Other data files have no
    // components to compare and are passed over.
    static bool isTemplate(const json& doc) {
        return doc.is_object() && (doc.contains("components") || doc.contains("children") || doc.contains("template"));
    }

    // Works down the object tree and builds a readable path for the messages. A child "Icon" of
    // "Panel" is reported as 'Panel/Icon', and an object without a usable name appears as
    // "Object". Nodes that are not JSON objects are skipped.
    void checkNodeFields(const std::string& file, const json& node, const std::string& parentPath) {
        if (!node.is_object()) return;
        const auto name = node.find("name");
        const std::string objectName = name != node.end() && name->is_string() ? name->get<std::string>() : "Object";
        const std::string at = parentPath.empty() ? objectName : parentPath + "/" + objectName;
        if (auto list = node.find("components"); list != node.end() && list->is_array()) {
            for (const auto& c : *list) {
                if (!c.is_object()) continue;
                const auto type = c.find("type");
                if (type == c.end() || !type->is_string()) {
                    add(file, cat("object '", at, "': a component has no type"));
                    continue;
                }
                const auto* kind = resources_.registry().type(type->get<std::string>());
                if (!kind) {
                    add(file, cat("object '", at, "': component type '", type->get<std::string>(), "' is not one the game has"));
                    // Without a known type there is no field list to compare with, so the check
                    // moves on to the next component.
                    continue;
                }
                if (!kind->fieldsKnown) continue;
                for (auto it = c.begin(); it != c.end(); ++it) {
                    const std::string& key = it.key();
                    // These keys are accepted on any component without being in its registered
                    // field list.
                    if (key == "type" || key == "enabled") continue;
                    if (std::find(kind->fields.begin(), kind->fields.end(), key) == kind->fields.end())
                        add(file, cat("object '", at, "': ", type->get<std::string>(), " has no field '", key,
                                      "'; the value would be ignored"));
                }
            }
        }
        if (auto children = node.find("children"); children != node.end() && children->is_array())
            for (const auto& child : *children) checkNodeFields(file, child, at);
    }

    // Has to run after all uses are noted. The map is ordered by path, so the missing templates
    // are listed alphabetically, each with its total count and the first file that asked for it.
    void reportMissingTemplates() {
        for (const auto& [path, use] : templates_) {
            if (exists(path)) continue;
            add(path, cat("missing template, used ", use.uses, use.uses == 1 ? " time" : " times", " (first by ",
                          use.firstUser, ")"));
        }
    }

    // Held by reference, so the resources must outlive the checker.
    platform::Resources& resources_;
    std::vector<Problem> problems_;
    // Documents by path without extension, from the first root that has the path. Decal lists are
    // pointed to inside these documents, so the map must not change while they are in use.
    std::map<std::string, json> parsed_;
    std::set<std::string> malformed_;
    std::map<std::string, TemplateUse> templates_;
};

} // namespace

// Each call builds a new checker, so the files are scanned again and nothing carries over from an
// earlier check.
std::vector<Problem> validateAssets(platform::Resources& resources) { return Checker(resources).run(); }

// Prints one line per problem in the order found, then a summary line. The result is the number of
// problems, with 0 meaning that none were found.
int printAssetProblems(platform::Resources& resources, std::ostream& out) {
    const auto problems = validateAssets(resources);
    for (const auto& p : problems) out << p.file << ": " << p.message << '\n';
    if (problems.empty()) out << "assets: no problems found\n";
    else out << "assets: " << problems.size() << (problems.size() == 1 ? " problem" : " problems") << " found\n";
    return int(problems.size());
}

} // namespace game
