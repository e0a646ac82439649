/*
 * A seat for weston's headless backend, which has no input devices of its own, driven by
 * a test through a Unix socket. Weston loads it with --modules=/path/headless_seat.so and
 * listens on the socket named by HEADLESS_SEAT_SOCKET. The pointer and the keyboard are
 * the compositor's own, so the windows under test get their clicks, key presses and focus
 * exactly as from a real mouse and keyboard: through wl_pointer and wl_keyboard, with the
 * compositor's keymap.
 *
 * One command per line, each answered with "ok" (or "error ..."), after any lines of data:
 *   windows          one line per mapped window, topmost first: "x y width height title",
 *                    its window geometry in the output's pixels, then "end"
 *   move X Y         moves the pointer to X, Y in the output's pixels
 *   press BUTTON     presses and releases a button (evdev code; 272 is the left one)
 *   key CODE         presses and releases a key (evdev code)
 *   down CODE, up CODE   holds or lets go of a key, for Shift and the like
 *
 * The declarations of the seat's functions live in a header weston does not install;
 * they are given here as libweston 10 exports them.
 */

#define _GNU_SOURCE

#include <libweston/libweston.h>
#include <libweston-desktop/libweston-desktop.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>
#include <wayland-server.h>

void weston_seat_init(struct weston_seat *seat, struct weston_compositor *ec, const char *seat_name);
int weston_seat_init_keyboard(struct weston_seat *seat, struct xkb_keymap *keymap);
void weston_seat_init_pointer(struct weston_seat *seat);
void notify_key(struct weston_seat *seat, const struct timespec *time, uint32_t key,
                enum wl_keyboard_key_state state, enum weston_key_state_update update_state);
void notify_motion_absolute(struct weston_seat *seat, const struct timespec *time, double x, double y);
void notify_button(struct weston_seat *seat, const struct timespec *time, int32_t button,
                   enum wl_pointer_button_state state);
void notify_pointer_frame(struct weston_seat *seat);

struct headless_seat {
	struct weston_compositor *compositor;
	struct weston_seat seat;
	int listen_fd;
	struct wl_event_source *listen_source;
};

struct connection {
	struct headless_seat *owner;
	int fd;
	struct wl_event_source *source;
	char line[4096];
	size_t length;
};

static void reply(struct connection *connection, const char *text)
{
	size_t left = strlen(text);
	while (left > 0) {
		ssize_t written = write(connection->fd, text, left);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0)
			return;
		text += written;
		left -= (size_t)written;
	}
}

static void list_windows(struct connection *connection)
{
	struct weston_view *view;
	char text[1024];

	wl_list_for_each(view, &connection->owner->compositor->view_list, link) {
		struct weston_desktop_surface *window;
		struct weston_geometry geometry;
		const char *title;

		if (!weston_view_is_mapped(view) || !weston_surface_is_desktop_surface(view->surface))
			continue;
		window = weston_surface_get_desktop_surface(view->surface);
		geometry = weston_desktop_surface_get_geometry(window);
		title = weston_desktop_surface_get_title(window);
		snprintf(text, sizeof text, "%d %d %d %d %s\n", (int)view->geometry.x + geometry.x,
		         (int)view->geometry.y + geometry.y, geometry.width, geometry.height, title ? title : "");
		reply(connection, text);
	}
	reply(connection, "end\n");
}

static void run_command(struct connection *connection, const char *command)
{
	struct weston_seat *seat = &connection->owner->seat;
	struct timespec now;
	double x, y;
	unsigned code;

	weston_compositor_get_time(&now);
	if (strcmp(command, "windows") == 0) {
		list_windows(connection);
	} else if (sscanf(command, "move %lf %lf", &x, &y) == 2) {
		notify_motion_absolute(seat, &now, x, y);
		notify_pointer_frame(seat);
	} else if (sscanf(command, "press %u", &code) == 1) {
		notify_button(seat, &now, (int32_t)code, WL_POINTER_BUTTON_STATE_PRESSED);
		notify_pointer_frame(seat);
		notify_button(seat, &now, (int32_t)code, WL_POINTER_BUTTON_STATE_RELEASED);
		notify_pointer_frame(seat);
	} else if (sscanf(command, "key %u", &code) == 1) {
		notify_key(seat, &now, code, WL_KEYBOARD_KEY_STATE_PRESSED, STATE_UPDATE_AUTOMATIC);
		notify_key(seat, &now, code, WL_KEYBOARD_KEY_STATE_RELEASED, STATE_UPDATE_AUTOMATIC);
	} else if (sscanf(command, "down %u", &code) == 1) {
		notify_key(seat, &now, code, WL_KEYBOARD_KEY_STATE_PRESSED, STATE_UPDATE_AUTOMATIC);
	} else if (sscanf(command, "up %u", &code) == 1) {
		notify_key(seat, &now, code, WL_KEYBOARD_KEY_STATE_RELEASED, STATE_UPDATE_AUTOMATIC);
	} else {
		reply(connection, "error unknown command\n");
		return;
	}
	reply(connection, "ok\n");
}

static void close_connection(struct connection *connection)
{
	wl_event_source_remove(connection->source);
	close(connection->fd);
	free(connection);
}

static int read_commands(int fd, uint32_t mask, void *data)
{
	struct connection *connection = data;
	ssize_t got;
	char *end;

	(void)fd;
	if (mask & (WL_EVENT_HANGUP | WL_EVENT_ERROR)) {
		close_connection(connection);
		return 0;
	}
	got = read(connection->fd, connection->line + connection->length,
	           sizeof connection->line - 1 - connection->length);
	if (got <= 0) {
		if (got < 0 && errno == EINTR)
			return 0;
		close_connection(connection);
		return 0;
	}
	connection->length += (size_t)got;
	connection->line[connection->length] = '\0';
	while ((end = strchr(connection->line, '\n')) != NULL) {
		size_t taken = (size_t)(end - connection->line) + 1;
		*end = '\0';
		run_command(connection, connection->line);
		memmove(connection->line, end + 1, connection->length - taken);
		connection->length -= taken;
		connection->line[connection->length] = '\0';
	}
	/* A line longer than the buffer is no command; it is dropped whole. */
	if (connection->length == sizeof connection->line - 1)
		connection->length = 0;
	return 0;
}

static int accept_connection(int fd, uint32_t mask, void *data)
{
	struct headless_seat *owner = data;
	struct connection *connection;
	struct wl_event_loop *loop = wl_display_get_event_loop(owner->compositor->wl_display);
	int client;

	(void)mask;
	client = accept4(fd, NULL, NULL, SOCK_CLOEXEC);
	if (client < 0)
		return 0;
	connection = calloc(1, sizeof *connection);
	if (!connection) {
		close(client);
		return 0;
	}
	connection->owner = owner;
	connection->fd = client;
	connection->source = wl_event_loop_add_fd(loop, client, WL_EVENT_READABLE, read_commands, connection);
	if (!connection->source) {
		close(client);
		free(connection);
	}
	return 0;
}

WL_EXPORT int wet_module_init(struct weston_compositor *compositor, int *argc, char *argv[])
{
	const char *path = getenv("HEADLESS_SEAT_SOCKET");
	struct headless_seat *owner;
	struct sockaddr_un address = {.sun_family = AF_UNIX};
	struct wl_event_loop *loop = wl_display_get_event_loop(compositor->wl_display);

	(void)argc;
	(void)argv;
	if (!path || strlen(path) >= sizeof address.sun_path) {
		weston_log("headless seat: HEADLESS_SEAT_SOCKET names no usable socket path\n");
		return -1;
	}
	owner = calloc(1, sizeof *owner);
	if (!owner)
		return -1;
	owner->compositor = compositor;
	weston_seat_init(&owner->seat, compositor, "default");
	weston_seat_init_pointer(&owner->seat);
	if (weston_seat_init_keyboard(&owner->seat, NULL) < 0) {
		weston_log("headless seat: no keyboard\n");
		return -1;
	}

	strcpy(address.sun_path, path);
	unlink(path);
	owner->listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (owner->listen_fd < 0 || bind(owner->listen_fd, (struct sockaddr *)&address, sizeof address) < 0
	    || listen(owner->listen_fd, 4) < 0) {
		weston_log("headless seat: cannot listen on %s: %s\n", path, strerror(errno));
		return -1;
	}
	owner->listen_source = wl_event_loop_add_fd(loop, owner->listen_fd, WL_EVENT_READABLE, accept_connection, owner);
	weston_log("headless seat: listening on %s\n", path);
	return owner->listen_source ? 0 : -1;
}
