/* The version of Glyphon's interface that a program is compiled against (glyphon_version()
 * tells the one it runs with). */
#ifndef GLYPHON_VERSION_H
#define GLYPHON_VERSION_H

#define GLYPHON_VERSION_MAJOR 1
#define GLYPHON_VERSION_MINOR 0
#define GLYPHON_VERSION_PATCH 0
#define GLYPHON_VERSION_NUMBER (GLYPHON_VERSION_MAJOR * 10000 + GLYPHON_VERSION_MINOR * 100 + GLYPHON_VERSION_PATCH)

#endif /* GLYPHON_VERSION_H */
