/*
 * Holds the Sync namespace's name as a compile-time string constant.
 */
#pragma once

namespace Tarvel::Sync {
inline constexpr const char *name = "Sync";
}
