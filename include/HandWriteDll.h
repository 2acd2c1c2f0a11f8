/*
 * HandWriteDll: re-saves a GIF picture as a clean GIF89a.
 *
 * SaveGifAsGif reads source whole, decodes it and writes destination with the same logical
 * screen, colour tables, frames, frame positions, delays, disposal methods, transparency and
 * loop count. Comments, plain-text and unknown application extensions are dropped, and nothing
 * follows the trailer. Source and destination may be the same file: the new picture is written
 * beside the destination and moved into place, so a failed re-save leaves the destination as
 * it was. A GIF whose logical screen, or whose frames together, hold more than 4096 x 4096
 * pixels is declined before anything is decoded.
 */
#ifndef HANDWRITEDLL_H
#define HANDWRITEDLL_H

#if defined(_WIN32)
#define HW_CALL __stdcall
#if defined(HANDWRITEDLL_BUILDING)
#define HW_API __declspec(dllexport)
#else
#define HW_API __declspec(dllimport)
#endif
#else
#define HW_CALL
#define HW_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define HW_OK 0
#define HW_ERROR_ARGUMENT 1    /* a null path */
#define HW_ERROR_READ_SOURCE 2 /* the source cannot be read */
#define HW_ERROR_NOT_GIF 3     /* the source is not a GIF that can be decoded */
#define HW_ERROR_CANNOT_KEEP 4 /* the picture cannot be written again without changing it */
#define HW_ERROR_WRITE 5       /* the destination cannot be written */
/* beyond the budget: more than 4096 x 4096 pixels (the screen, or the frames together), more
   than 4096 frames, or more than 16384 extension sub-blocks */
#define HW_ERROR_TOO_LARGE 6

/* Returns HW_OK, or one of the HW_ERROR_ codes with the destination untouched. */
HW_API int HW_CALL SaveGifAsGif(const char *source, const char *destination);

#ifdef __cplusplus
}
#endif

#endif /* HANDWRITEDLL_H */
