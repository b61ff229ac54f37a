/*
 * Tells DataAssets how each core data asset is filled from JSON. Plain assets list their fields by
 * name, while Features, Colors and Materials bring their own readers, which fetch shared materials
 * and sprites through AssetRefs. The Features and Colors readers warn about a malformed entry and
 * go on, so one mistake does not cost the rest of the collection. RegisterCoreDataAssets is the
 * way in and does its work once.
 */
#include "core/data_containers/core_data_assets.h"

#include "core/colors/colors.h"
#include "core/data_containers/asset_refs.h"
#include "core/data_containers/data_assets.h"

namespace tidewind {
namespace {
void RegisterFeatures() {
    DataAssets::Register<Features>("Features")
        .Reader([](Features& f, const nlohmann::json& j, engine::TemplateReader& reader) {
            auto it = j.find("Collection");
            // A missing collection is accepted without a warning and leaves the asset as it is;
            // one of the wrong kind is reported.
            if (it == j.end()) return;
            if (!it->is_object())
                return reader.Warn("Features \"Collection\" must map feature names to entries");
            for (auto& [key, entry] : it->items()) {
                auto type = ParseEnum<FeatureType>(key);
                // An unknown feature name and an entry that is not an object are treated alike: a
                // warning, then the next entry.
                if (!type || !entry.is_object()) {
                    reader.Warn(fmt::format("Features entry \"{}\" skipped", key));
                    continue;
                }
                // Refers to the stored entry, so the values are written in place and a key left
                // out of the JSON keeps what the entry already holds.
                auto& data = f.Collection[*type];
                if (auto p = entry.find("Prefab"); p != entry.end())
                    engine::FieldIO<engine::GameObject*>::Read(*p, data.Prefab, reader);
                if (auto m = entry.find("Material"); m != entry.end())
                    data.Material = AssetRefs::ReadMaterial(*m);
                if (auto i = entry.find("Icon"); i != entry.end()) data.Icon = AssetRefs::ReadSprite(*i);
                // A multiplier that is not a number is passed over without a warning, and the
                // present value stays.
                if (auto s = entry.find("IconScaleMultiplier"); s != entry.end() && s->is_number())
                    data.IconScaleMultiplier = s->get<float>();
            }
        });
}

void RegisterColors() {
    DataAssets::Register<Colors>("Colors").Reader([](Colors& c, const nlohmann::json& j,
                                                     engine::TemplateReader& reader) {
        auto it = j.find("Collection");
        if (it == j.end()) return;
        if (!it->is_array()) return reader.Warn("Colors \"Collection\" must be a list");
        for (auto& entry : *it) {
            auto type = entry.find("Type");
            if (!entry.is_object() || type == entry.end() || !type->is_string()) {
                reader.Warn("Colors entry without a \"Type\" text skipped");
                continue;
            }
            // Starts with no material, no sprite and a clear colour, so an entry may leave out any
            // of the three.
            Colors::Data data;
            if (auto m = entry.find("Material"); m != entry.end())
                data.Material = AssetRefs::ReadMaterial(*m);
            if (auto s = entry.find("Sprite"); s != entry.end()) data.Sprite = AssetRefs::ReadSprite(*s);
            // The condition does the reading as well: Read fills data.Color when the key is
            // present. A colour it cannot read brings a warning, but the entry is still added.
            if (auto col = entry.find("Color");
                col != entry.end() && !engine::FieldIO<engine::Color>::Read(*col, data.Color, reader))
                reader.Warn(fmt::format("Colors entry \"{}\": colour unreadable", type->get<std::string>()));
            // Entries keep the order of the JSON list, which decides the winner when a colour or a
            // material appears twice. The type text is not rejected when its base is unknown:
            // "LightBlue" gives Light and Blue, but a Light word before an unknown name gives
            // Light and None.
            c.Collection.emplace_back(ColorType(type->get<std::string>()), std::move(data));
        }
        // Has to come after the last append: Get searches the index and not Collection, so without
        // it the new colours would give the empty entry.
        c.Reindex();
    });
}
}  // namespace

void RegisterCoreDataAssets() {
    // Sounds is registered last, so finding it means the others are in place too, and a repeated
    // call returns without registering them again. An asset added below it would escape this
    // check.
    if (DataAssets::Find("Sounds")) return;
    RegisterFeatures();
    RegisterColors();
    DataAssets::Register<Materials>("Materials")
        .Reader([](Materials& m, const nlohmann::json& j, engine::TemplateReader&) {
            // A missing key leaves HiddenBlock alone, whereas a null or an empty text sets it to
            // no material.
            if (auto it = j.find("HiddenBlock"); it != j.end()) m.HiddenBlock = AssetRefs::ReadMaterial(*it);
        });
    DataAssets::Register<MonitorContainer>("MonitorContainer")
        .Field("Collection", &MonitorContainer::Collection);
    DataAssets::Register<Particles>("Particles")
        .Field("CarrierComplete", &Particles::CarrierComplete)
        .Field("CarrierIceBreak", &Particles::CarrierIceBreak)
        .Field("CarrierHiddenReveal", &Particles::CarrierHiddenReveal)
        .Field("CarrierSpawn", &Particles::CarrierSpawn)
        .Field("ConveyorTrail", &Particles::ConveyorTrail);
    DataAssets::Register<Prefabs>("Prefabs");
    DataAssets::Register<Themes>("Themes");
    DataAssets::Register<Sounds>("Sounds")
        .Field("Click", &Sounds::Click)
        .Field("Lose", &Sounds::Lose)
        .Field("Win", &Sounds::Win)
        .Field("WinText", &Sounds::WinText)
        .Field("WinReward", &Sounds::WinReward)
        .Field("Confetti", &Sounds::Confetti)
        .Field("Coin", &Sounds::Coin)
        .Field("GiftUnlock", &Sounds::GiftUnlock)
        .Field("BoosterSelect", &Sounds::BoosterSelect)
        .Field("MainMenuMusic", &Sounds::MainMenuMusic)
        .Field("PlayingMusic", &Sounds::PlayingMusic)
        .Field("HardLevelMusic", &Sounds::HardLevelMusic)
        .Field("Fabulous", &Sounds::Fabulous)
        .Field("Perfect", &Sounds::Perfect)
        .Field("Great", &Sounds::Great)
        .Field("Good", &Sounds::Good)
        .Field("AddBlock", &Sounds::AddBlock)
        .Field("CarrierTransfer", &Sounds::CarrierTransfer)
        .Field("CarrierComplete", &Sounds::CarrierComplete)
        .Field("CarrierTransferAb", &Sounds::CarrierTransferAb)
        .Field("CarrierCompleteAb", &Sounds::CarrierCompleteAb);
}

}  // namespace tidewind
