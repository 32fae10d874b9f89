#pragma once

// The one place the window's GL declarations come from. Core-profile entry points are exported
// by the system's GL dispatch library, so no loader is needed.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
