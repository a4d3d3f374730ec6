/*
 * Builds and destroys AppContext where QLockFile is complete, as its unique_ptr needs.
 */
#include "AppContext.h"

#include <QLockFile>

AppContext::AppContext() = default;
AppContext::~AppContext() = default;
