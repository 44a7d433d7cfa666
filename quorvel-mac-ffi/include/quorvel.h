/* The engine's C interface: every input and output is NUL-terminated UTF-8 text, JSON where structured.
 * Strings returned by qv_call, qv_search and through out_error belong to the caller, who frees them with
 * qv_string_free. The text of qv_version is static. */
#ifndef QUORVEL_H
#define QUORVEL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the engine. On failure returns NULL and, when out_error is not NULL, stores the error's JSON there.
 * The callback (may be NULL) receives each engine event on the emitting thread; its text is valid only during
 * the call. Start-up warnings arrive before this function returns. */
void *qv_engine_open(const char *config_json, void (*on_event)(void *ctx, const char *event_json), void *ctx,
                     char **out_error);

/* Shuts the engine's sync host down, stops its background work and releases the handle; returns once the engine's
 * threads have ended and its databases are closed. NULL is ignored. */
void qv_engine_close(void *handle);

/* Runs one engine operation; returns its envelope {"data":…,"ok":true} or {"error":…,"ok":false}. Never NULL. */
char *qv_call(void *handle, const char *method, const char *params_json);

/* Searches; returns a JSON array of items in ranked order. Never NULL. */
char *qv_search(void *handle, const char *query, uint32_t limit);

/* Frees a string returned by the engine. NULL is ignored. */
void qv_string_free(char *text);

/* The engine's version, "0.4.0". */
const char *qv_version(void);

#ifdef __cplusplus
}
#endif

#endif /* QUORVEL_H */
