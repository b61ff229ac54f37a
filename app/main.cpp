#include "engine/log/log.h"

int main() {
    tidewind::engine::Log::Info("Tidewind");
    return 0;
}
