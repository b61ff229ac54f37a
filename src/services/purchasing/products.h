/*
 * Lists the store product ids as compile-time text and shortens a full id to its product name. The
 * ids share the prefix in Bundle, which ShortName strips. FulfillPurchaseHandler puts the short
 * name into the placement it reports, so changing an id changes that placement as well.
 */
#pragma once
#include <array>
#include <string_view>

namespace tidewind {

// The store product ids: the application's identifier followed by the product name.
struct Products {
    // The closing dot belongs to the prefix; without it short names would begin with a dot.
    static constexpr const char* Bundle = "com.brolune.tidewind.";
    static constexpr const char* StarterBundle = "com.brolune.tidewind.starterbundle";
    static constexpr const char* FailOffer = "com.brolune.tidewind.failoffer";
    static constexpr const char* ParisOffer = "com.brolune.tidewind.parisoffer";
    static constexpr const char* PiggyBank = "com.brolune.tidewind.piggybank";
    // The id text can differ from the constant's name: this one shortens to "coinrush2".
    static constexpr const char* CoinRush = "com.brolune.tidewind.coinrush2";
    static constexpr const char* NoAds = "com.brolune.tidewind.noad";
    static constexpr const char* NoAdsBundle = "com.brolune.tidewind.noadsbundle9";
    static constexpr const char* BattlePass = "com.brolune.tidewind.battlepass";
    static constexpr const char* ChooseOne1 = "com.brolune.tidewind.chooseone1";
    static constexpr const char* ChooseOne2 = "com.brolune.tidewind.chooseone2";
    static constexpr const char* ChooseOne3 = "com.brolune.tidewind.chooseone3";
    static constexpr const char* ChooseOneAll = "com.brolune.tidewind.chooseoneall";
    static constexpr const char* Pack1 = "com.brolune.tidewind.pack1";
    static constexpr const char* Pack2 = "com.brolune.tidewind.pack2";
    static constexpr const char* Pack3 = "com.brolune.tidewind.pack3";
    static constexpr const char* Pack4 = "com.brolune.tidewind.pack4";
    static constexpr const char* Pack6 = "com.brolune.tidewind.pack6";
    static constexpr const char* Pack8 = "com.brolune.tidewind.pack8";
    static constexpr const char* Pack10 = "com.brolune.tidewind.pack10";
    static constexpr const char* Pack15 = "com.brolune.tidewind.pack15";

    // The shop's gold packs, cheapest first.
    static constexpr std::array<const char*, 8> Packs = {Pack1, Pack2, Pack3, Pack4, Pack6, Pack8, Pack10, Pack15};

    // The product name after the application's identifier; an id without it stays as it is.
    static std::string_view ShortName(std::string_view productId) {
        // An id ending in "pack10" after the prefix gives "pack10", and the bare prefix gives an
        // empty view. The result points into the caller's text, which must outlive it.
        std::string_view prefix = Bundle;
        if (productId.starts_with(prefix)) productId.remove_prefix(prefix.size());
        return productId;
    }
};

}  // namespace tidewind
