#pragma once

class UserConfigService;

// The local sign-out of the current user, on the UI thread.
class SignOutService {
public:
    // Stores the sign-out flag for the settings user, tells the server (with
    // the token and id of the user who leaves), removes the token from the
    // user's row (overwritten in the file) and from memory, makes the current
    // user the guest with the guest's settings and empties the shelf caches.
    // The phone number and nick name stay for the sign-in form. The hub then
    // clears its account data and reloads the user data.
    static void signOut(UserConfigService* settings);
};
