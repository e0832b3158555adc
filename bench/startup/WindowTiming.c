// Times a windowed program the way a user meets it: from starting the
// process to its first top-level window being mapped, and from asking that
// window to close (as a window manager does, WM_DELETE_WINDOW) to the
// process having ended. Prints both in milliseconds on one line.
//   usage: WindowTiming program [args...]   (needs $DISPLAY, no window manager)
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

static double NowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
  xcb_atom_t atom = r ? r->atom : XCB_ATOM_NONE;
  free(r);
  return atom;
}

int main(int argc, char* argv[]) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s program [args...]\n", argv[0]);
    return 2;
  }
  xcb_connection_t* c = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(c)) {
    fprintf(stderr, "no X display\n");
    return 2;
  }
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
  xcb_atom_t protocols = Atom(c, "WM_PROTOCOLS"), deleteWindow = Atom(c, "WM_DELETE_WINDOW");
  xcb_flush(c);

  const double started = NowMs();
  pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  xcb_window_t window = 0;
  double mapped = 0;
  xcb_generic_event_t* event;
  while (!window && (event = xcb_wait_for_event(c))) {
    if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
      xcb_map_notify_event_t* map = (xcb_map_notify_event_t*)event;
      if (!map->override_redirect) {
        window = map->window;
        mapped = NowMs();
      }
    }
    free(event);
  }
  if (!window) {
    kill(pid, SIGKILL);
    return 1;
  }
  usleep(300 * 1000);  // let it settle and paint before asking it to close

  xcb_client_message_event_t close = {0};
  close.response_type = XCB_CLIENT_MESSAGE;
  close.format = 32;
  close.window = window;
  close.type = protocols;
  close.data.data32[0] = deleteWindow;
  close.data.data32[1] = XCB_CURRENT_TIME;
  const double closing = NowMs();
  xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, (const char*)&close);
  xcb_flush(c);
  int status = 0;
  waitpid(pid, &status, 0);
  const double ended = NowMs();
  xcb_disconnect(c);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "the program did not end cleanly (status %d)\n", status);
    return 1;
  }
  printf("%.1f %.1f\n", mapped - started, ended - closing);
  return 0;
}
