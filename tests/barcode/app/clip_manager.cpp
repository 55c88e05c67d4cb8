// A minimal clipboard manager for tests: owns CLIPBOARD_MANAGER and, when a program that is
// ending asks it to SAVE_TARGETS, copies the clipboard's image and text forms and then serves
// them as the clipboard's owner. Prints "ready" once it owns the selection and "saved N" after
// each hand-over (N forms). Ends when its standard input closes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

// One connection and one input-only window serve every request; `atoms` caches interned atoms by
// name.
xcb_connection_t* c;
xcb_window_t win;
std::map<std::string, xcb_atom_t> atoms;

xcb_atom_t atom(const char* name) {
    auto it = atoms.find(name);
    if (it != atoms.end()) return it->second;
    // only_if_exists is 0, so a missing name is created; a failed reply caches NONE for that name.
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    atoms[name] = a;
    return a;
}

std::string atomName(xcb_atom_t a) {
    xcb_get_atom_name_reply_t* r = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr);
    // A failed reply gives an empty name, which matches neither the image prefix nor UTF8_STRING.
    std::string s = r ? std::string(xcb_get_atom_name_name(r), size_t(xcb_get_atom_name_name_length(r))) : std::string();
    std::free(r);
    return s;
}

// Waits for one event of `type` (response type without the sent flag), holding back the others.
std::vector<xcb_generic_event_t*> heldBack;
// The top bit of response_type marks an event sent by xcb_send_event, so it is masked off and both
// kinds match. Other events go to heldBack, which the main loop handles first. Each round counts
// 50 ms, so a timeout of 5000 allows about 100 polls.
xcb_generic_event_t* waitFor(uint8_t type, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs;) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            if ((e->response_type & 0x7F) == type) return e;
            heldBack.push_back(e);
        }
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&p, 1, 50);
        waited += 50;
    }
    return nullptr;
}

// Reads the property (following INCR), then deletes it.
bool readProperty(xcb_atom_t prop, std::string& data, xcb_atom_t& type) {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 1, win, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 26), nullptr);
    if (!r) return false;
    type = r->type;
    // An INCR type means the value comes in chunks, and this first reply holds only its size.
    if (r->type != atom("INCR")) {
        // The value's length is already in bytes, whatever the format.
        data.assign(static_cast<const char*>(xcb_get_property_value(r)), size_t(xcb_get_property_value_length(r)));
        std::free(r);
        xcb_flush(c);
        return true;
    }
    std::free(r);
    // The flush sends pending requests before the wait for the sender's chunks.
    xcb_flush(c);
    data.clear();
    for (;;) {
        xcb_generic_event_t* e = waitFor(XCB_PROPERTY_NOTIFY, 5000);
        if (!e) return false;
        const auto* pn = reinterpret_cast<xcb_property_notify_event_t*>(e);
        // Only new values of this property are chunks; the deletions this reader causes also
        // arrive as notifies and are skipped.
        const bool ours = pn->atom == prop && pn->state == XCB_PROPERTY_NEW_VALUE;
        std::free(e);
        if (!ours) continue;
        xcb_get_property_reply_t* chunk =
            xcb_get_property_reply(c, xcb_get_property(c, 1, win, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 26), nullptr);
        if (!chunk) return false;
        const size_t n = size_t(xcb_get_property_value_length(chunk));
        type = chunk->type;
        data.append(static_cast<const char*>(xcb_get_property_value(chunk)), n);
        std::free(chunk);
        xcb_flush(c);
        // A zero-length chunk ends the transfer.
        if (n == 0) return true;
    }
}

bool fetch(xcb_atom_t target, std::string& data, xcb_atom_t& type) {
    // The owner writes its answer into this property on the manager's window.
    const xcb_atom_t prop = atom("KD_CLIP_MANAGER");
    xcb_convert_selection(c, win, atom("CLIPBOARD"), target, prop, XCB_CURRENT_TIME);
    xcb_flush(c);
    xcb_generic_event_t* e = waitFor(XCB_SELECTION_NOTIFY, 5000);
    if (!e) return false;
    // A property of NONE in the notify means the owner refused this target.
    const bool ok = reinterpret_cast<xcb_selection_notify_event_t*>(e)->property != XCB_ATOM_NONE;
    std::free(e);
    return ok && readProperty(prop, data, type);
}

struct Form {
    xcb_atom_t type;
    std::string data;
};
// The forms fetched at the last SAVE_TARGETS, keyed by target atom; they are served while this
// program owns CLIPBOARD.
std::map<xcb_atom_t, Form> saved;

// Answers a request; a property of NONE tells the requestor that it was refused. An event mask of
// 0 sends the event to the requestor window's owner.
void notify(const xcb_selection_request_event_t* req, xcb_atom_t property) {
    xcb_selection_notify_event_t n{};
    n.response_type = XCB_SELECTION_NOTIFY;
    n.time = req->time;
    n.requestor = req->requestor;
    n.selection = req->selection;
    n.target = req->target;
    n.property = property;
    xcb_send_event(c, 0, req->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
    xcb_flush(c);
}

void saveTargets(const xcb_selection_request_event_t* req) {
    std::string list;
    xcb_atom_t type = 0;
    saved.clear();
    // TARGETS comes back as an array of 32-bit atoms.
    if (fetch(atom("TARGETS"), list, type)) {
        const auto* targets = reinterpret_cast<const xcb_atom_t*>(list.data());
        for (size_t i = 0; i < list.size() / sizeof(xcb_atom_t); ++i) {
            const std::string name = atomName(targets[i]);
            if (name.rfind("image/", 0) != 0 && name != "UTF8_STRING") continue;
            Form f;
            if (fetch(targets[i], f.data, f.type)) saved[targets[i]] = f;
        }
    }
    // CLIPBOARD is taken only when something was saved; with nothing saved, ownership is not
    // taken.
    if (!saved.empty()) xcb_set_selection_owner(c, win, atom("CLIPBOARD"), XCB_CURRENT_TIME);
    // The reply goes out after ownership is taken, so the ending program learns of the hand-over
    // once this manager already serves the clipboard.
    notify(req, saved.empty() ? xcb_atom_t(XCB_ATOM_NONE) : req->property);
    std::printf("saved %zu\n", saved.size());
    std::fflush(stdout);
}

void serve(const xcb_selection_request_event_t* req) {
    // An old-style request with no property is answered in the property named after the target.
    const xcb_atom_t prop = req->property == XCB_ATOM_NONE ? req->target : req->property;
    if (req->target == atom("TARGETS")) {
        std::vector<xcb_atom_t> list{atom("TARGETS")};
        for (const auto& [a, f] : saved) list.push_back(a);
        // TARGETS lists itself first, then each saved form, in format 32 with the count in atoms.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, prop, XCB_ATOM_ATOM, 32, uint32_t(list.size()), list.data());
    } else if (auto it = saved.find(req->target); it != saved.end()) {
        // Each form goes back in one piece, as 8-bit data, with the type it was read with.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, prop, it->second.type, 8,
                            uint32_t(it->second.data.size()), it->second.data.data());
    } else {
        notify(req, XCB_ATOM_NONE);
        return;
    }
    notify(req, prop);
}

}  // namespace

int main() {
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    win = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, win, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual, XCB_CW_EVENT_MASK, &mask);
    // Owning CLIPBOARD_MANAGER is what makes an ending program ask this one to save its clipboard.
    xcb_set_selection_owner(c, win, atom("CLIPBOARD_MANAGER"), XCB_CURRENT_TIME);
    xcb_flush(c);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        pollfd p[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {0, POLLIN, 0}};
        // While waitFor has events held back, the poll is skipped so they are handled at once;
        // revents then stay 0, and standard input is not read that round.
        if (heldBack.empty()) ::poll(p, 2, 200);
        // A read of 0 (input closed) or an error ends the program; any input that arrives is read
        // and ignored.
        if (p[1].revents & (POLLIN | POLLHUP)) {
            char buf[64];
            if (::read(0, buf, sizeof buf) <= 0) break;
        }
        std::vector<xcb_generic_event_t*> events;
        events.swap(heldBack);
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) events.push_back(e);
        for (xcb_generic_event_t* e : events) {
            if ((e->response_type & 0x7F) == XCB_SELECTION_REQUEST) {
                const auto* req = reinterpret_cast<xcb_selection_request_event_t*>(e);
                // SAVE_TARGETS on the manager selection saves the clipboard, requests on CLIPBOARD
                // are served from the saved forms, and anything else is refused.
                if (req->selection == atom("CLIPBOARD_MANAGER") && req->target == atom("SAVE_TARGETS")) saveTargets(req);
                else if (req->selection == atom("CLIPBOARD")) serve(req);
                else notify(req, XCB_ATOM_NONE);
            }
            // Every event, handled or not, is freed here, including those held back.
            std::free(e);
        }
        if (xcb_connection_has_error(c)) break;
    }
    xcb_disconnect(c);
    return 0;
}
