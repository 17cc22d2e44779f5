#pragma once

// A declarative view: the View class (detail/ViewDeclaration.h) and its template parts.

#include "System/UI/detail/ViewDeclaration.h"
#include "System/UI/detail/ViewTemplates.h"
