/*
 * Holds the one cache of found scopes, keyed by type, which the header's templates share.
 */
#include "core/bootstrap/scope_h.h"

namespace tidewind {

std::map<std::type_index, engine::Handle<ScopeComponent>>& ScopeH::Cache() {
    static std::map<std::type_index, engine::Handle<ScopeComponent>> cache;
    return cache;
}

}  // namespace tidewind
