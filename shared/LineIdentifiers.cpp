/*
 * Draws evenly at random, so a repeat is unlikely but possible; the lock covers each draw because
 * it advances the shared generator.
 */
#include "LineIdentifiers.h"

#include <mutex>
#include <random>

namespace LineIdentifiers {

qint32 Next_Line_Identifier()
{
    static std::mutex guard;
    static std::mt19937_64 generator{std::random_device{}()};
    static std::uniform_int_distribution<qint32> spread(0, kLargestIdentifier);
    const std::lock_guard<std::mutex> lock(guard);
    return spread(generator);
}

} // namespace LineIdentifiers
