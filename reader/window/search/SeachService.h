#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <string>

class AbstractReadService;
class SeachHandler;
class SeachHitQueue;
class Stress;
class TextParagraphService;

// The scan of one search, on a thread of its own: it walks every paragraph of
// the book, finds the target text and queues each hit as a search-hit mark
// whose note is the hit's context (markup around the hit, the book's text
// escaped). Paragraphs are decoded by the scan's own decoder, one block at a
// time: the window's paragraph cache and its page preparation are never
// touched, so the scan needs no lock of theirs and holds up no page turn.
class SeachService : public QObject {
    Q_OBJECT
public:
    // Around a hit in its context, and the number of word elements shown on
    // either side of it.
    static constexpr int ContextElements = 20;

    SeachService(std::string openMarkup, std::string closeMarkup, AbstractReadService* readService,
                 SeachHandler* pump, std::shared_ptr<SeachHitQueue> queue, QObject* parent = nullptr);

    void setTargetText(QString text);
    void setOver();
    void run();
    // Queues every hit of the paragraph; hits do not overlap, and a failed
    // partial match restarts at the element after its start.
    void compare(TextParagraphService* paragraph);
    std::unique_ptr<Stress> makeStress(int first, int last, TextParagraphService* paragraph);

private:
    std::atomic<bool> over{false};
    SeachHandler* pump;
    std::shared_ptr<SeachHitQueue> queue;
    AbstractReadService* readService;
    std::string target;
    std::string openMarkup;
    std::string closeMarkup;
};
