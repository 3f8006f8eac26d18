#pragma once

class JsonListElement;

// Takes the elements of a reply's "data" list one at a time while the reply
// arrives (JsonListResultListener), on the request thread and before the reply
// is judged: the elements count only once the business listener's onSuccess
// follows; after onFail they are to be dropped.
class JsonListReceiver {
public:
    virtual ~JsonListReceiver() = default;
    // The element reads from the reply's bytes: it is good during the call only.
    virtual void onListElement(const JsonListElement& element) = 0;
};
