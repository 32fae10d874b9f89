// Writes docs/levels.md from the level tables: every level's briefing, its chain of objectives
// and the places it visits, so the page never drifts from what the game plays.
#include <fstream>
#include <iostream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "core/prefs_keys.h"
#include "level/level_manager.h"
#include "level/objective_handler.h"
#include "scenes/level_builder.h"
#include "scenes/places.h"

namespace {

using momsim::ObjectiveHandler;
using momsim::scenes::StepRow;
using Type = ObjectiveHandler::objectiveType;

// What the player does for each kind of checkpoint.
struct TypeRow {
    Type type;
    const char* action;
};
constexpr TypeRow kTypes[] = {
    {Type::itemPicker, "walk up, press pick"},
    {Type::itemDrop, "walk up, press drop"},
    {Type::workWithItem, "walk up, press work"},
    {Type::pickItemAndOpenPanel, "walk up, press work; a panel opens"},
    {Type::enterCar, "walk to the car"},
    {Type::exitCar, "drive (hold the accelerator)"},
    {Type::MrimachineCutScene, "walk in; a cutscene plays"},
    {Type::ClothSelect, "walk onto the changing point"},
    {Type::DinnerTime, "walk to the table; dinner is served"},
    {Type::levelComplete, "walk there"},
    {Type::DrinkingWater, "walk up, press pick to drink"},
    {Type::NextStep, "walk there"},
};

struct FlagRow {
    unsigned flag;
    const char* note;
};
constexpr FlagRow kFlags[] = {
    {StepRow::kSupplement, "takes a pill"},
    {StepRow::kParcel, "carried as a parcel"},
    {StepRow::kHanger, "carried on a hanger"},
    {StepRow::kShopKeeper, "handed over by the shopkeeper"},
    {StepRow::kPharmacy, "paid at the pharmacy"},
    {StepRow::kPanel, "the doctor and shop panel"},
    {StepRow::kCutscene, "a cutscene first"},
    {StepRow::kCharged, "the cutscene costs coins"},
    {StepRow::kNurseSlip, "a nurse hands over a slip"},
};

struct ModeRow {
    const char* mode;
    int levels;
    std::span<const StepRow> (*rows)();
};
const ModeRow kModes[] = {
    {momsim::modes::NewIsComming, 7, momsim::scenes::NewIsCommingLevels},
    {momsim::modes::GoodNews, 7, momsim::scenes::GoodNewsLevels},
    {momsim::modes::Angel, 6, momsim::scenes::AngelLevels},
};

const char* Action(Type t) {
    for (const TypeRow& r : kTypes)
        if (r.type == t) return r.action;
    return "?";
}

std::string Room(const momsim::scenes::Spot& s) {
    const momsim::scenes::RoomRow* r = momsim::scenes::FindRoom(s.room);
    return r ? r->name : "";
}

std::string Notes(const StepRow& row) {
    std::string notes;
    auto add = [&](const std::string& n) { notes += (notes.empty() ? "" : "; ") + n; };
    if (row.item) add(std::string("item ") + row.item);
    for (const FlagRow& f : kFlags)
        if (row.flags & f.flag) add(f.note);
    if (row.spawn) add("she appears in " + Room(row.spawnAt));
    return notes;
}

std::string Page() {
    std::ostringstream out;
    out << "# Levels\n\n"
        << "Generated from the level tables by `momsim_levels_doc` (the `levels_doc` build "
           "target); do not edit by hand.\n"
        << "Each level is a chain of objectives; the last row of a level is its closing entry, "
           "current when the level completes.\n";
    for (const ModeRow& m : kModes) {
        const std::vector<std::string> briefings = momsim::LevelManager::BriefingTexts(m.mode);
        out << "\n## " << m.mode << "\n";
        const std::span<const StepRow> rows = m.rows();
        for (int level = 0; level < m.levels; ++level) {
            out << "\n### " << m.mode << " " << level + 1 << "\n\n";
            if (static_cast<size_t>(level) < briefings.size())
                out << "> " << briefings[static_cast<size_t>(level)] << "\n\n";
            std::vector<std::string> places;
            out << "| # | objective | what she does | where | notes |\n"
                << "|---|---|---|---|---|\n";
            int n = 0;
            for (const StepRow& row : rows) {
                if (row.level != level) continue;
                const std::string where = Room(row.at);
                out << "| " << ++n << " | " << row.text << " | " << Action(row.type) << " | "
                    << where << " | " << Notes(row) << " |\n";
                for (const std::string& p : {row.spawn ? Room(row.spawnAt) : std::string(), where})
                    if (!p.empty() && (places.empty() || places.back() != p)) places.push_back(p);
            }
            std::string route;
            for (const std::string& p : places)
                route += (route.empty() ? "" : " → ") + p;
            out << "\nPlaces: " << route << "\n";
        }
    }
    return out.str();
}

}  // namespace

// With a file name, writes the page there; without, to standard output.
int main(int argc, char** argv) {
    const std::string page = Page();
    if (argc < 2) {
        std::cout << page;
        return 0;
    }
    std::ofstream file(argv[1], std::ios::binary);
    file << page;
    if (!file) {
        std::cerr << "momsim_levels_doc: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
