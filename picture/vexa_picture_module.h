/*
 * vexa_picture_module.h - the C interface between vexa-batch (or its worker)
 * and the picture module vexa-picture, which draws with Qt.
 *
 * The programs link the C++ library statically, the module (with Qt) the
 * shared one: each side has its own copy of the standard library, so nothing
 * of it (no std::string, path, exception or allocation) may pass between
 * them. Only what is declared here does: bytes with their length, C strings,
 * function pointers and an opaque handle.
 *
 * The host loads the module by path, resolves VexaPictureModule, and calls it
 * with VEXA_PICTURE_ABI before anything else; it gets the module's table of
 * functions, or NULL from a module of another version (which it then refuses
 * with a message). Rules for every function of the table:
 *  - All calls for one picture come from one thread at a time.
 *  - Views (ops, file) are only read during the call: the module never keeps,
 *    frees or writes them. Their length is their only bound.
 *  - A file name is the path's bytes in UTF-8 (on POSIX systems: its bytes as
 *    they stand).
 *  - A function that fails returns nonzero and passes its reason, in UTF-8,
 *    to error->set once before it returns; error may be NULL (reason unwanted).
 *  - No C++ exception leaves a function of the module.
 *
 * This header compiles as C99 and as C++ with -Wall -Wextra -pedantic.
 */
#ifndef VEXA_PICTURE_MODULE_H
#define VEXA_PICTURE_MODULE_H

#include <stddef.h>

/*
 * VEXA_PICTURE_ABI: the version of this interface, raised whenever a struct's
 * layout, a function's arguments or their meaning change. Both sides are
 * built from the same sources, so a mismatch means a module left over from
 * another build: the host refuses it and saves no picture.
 */
#define VEXA_PICTURE_ABI 2

#ifdef __cplusplus
extern "C" {
#endif

/* A picture of the module (792 x 573, white), opaque to the host. */
typedef struct VexaPicture VexaPicture;

/* Where a failing function puts its reason: set(context, text, len), text
 * (len bytes, not terminated) valid only during the call. */
typedef struct VexaPictureError {
  void* context;
  void (*set)(void* context, const char* text, size_t len);
} VexaPictureError;

typedef struct VexaPictureApi {
  int version; /* VEXA_PICTURE_ABI of the module */
  /* A new picture; NULL (with the reason) when Qt cannot start. Released by
   * destroy only. */
  VexaPicture* (*create)(const VexaPictureError* error);
  void (*destroy)(VexaPicture* picture);
  /* Draws the recorded canvas operations ops[0..len-1] (picture/CanvasOps.h)
   * after those drawn before. Operations that do not read are noted, and the
   * next save fails with their reason. */
  void (*draw)(VexaPicture* picture, const char* ops, size_t len);
  /* The picture drawn so far as PNG (pixel for pixel) or SVG (vectors),
   * written to the file file[0..len-1], which is replaced whole; 0 when saved. */
  int (*save_png)(VexaPicture* picture, const char* file, size_t len, const VexaPictureError* error);
  int (*save_svg)(VexaPicture* picture, const char* file, size_t len, const VexaPictureError* error);
  /* Draws the glyph cache of this machine's fonts (picture/GlyphCache.h) and
   * writes it to file[0..len-1], replacing an older one at once (a temporary
   * file renamed over it); 0 when written. */
  int (*write_glyph_cache)(const char* file, size_t len, const VexaPictureError* error);
} VexaPictureApi;

/* The module's one entry point: its table for a host of this version, or
 * NULL for a host of another. The table lives as long as the module. */
typedef const VexaPictureApi* (*VexaPictureModuleFn)(int version);
#define VEXA_PICTURE_MODULE_ENTRY "VexaPictureModule"

#ifdef __cplusplus
}
#endif

#endif /* VEXA_PICTURE_MODULE_H */
