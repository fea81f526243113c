// OpenAL playback of synthesised speech: the device and context, the speech source with
// its queue of buffers, and the dormant radio-static player (init_sound is in
// radio/Speech.h). Main thread only; the speech worker only reads and checks the reply's
// sound (radio/WaveFile.h), which the main thread then loads here.
//
// The plugin keeps a device and context of its own and never uses another's: the
// simulator's (X-Plane 11) or another plugin's context may be current when it is called.
// Each call below makes the plugin's context current only around its own OpenAL calls and
// puts back whatever was current before, so it never touches another context's sources or
// buffers, and at shutdown it destroys only the context and device it made.
//
// Every synthesis loads one buffer and queues it on the one speech source. Buffers the
// source has finished are unqueued and deleted before the next one is queued, and a
// stopped queue is emptied, so a long flight holds at most the buffers still to be heard.
#pragma once

#include "base/OpenAL.h"
#include "radio/WaveFile.h"

// Loaded buffer slots of one message (only the first is used: one WAV per message).
constexpr int kSpeechBufferSlots = 4;

// Buffers loaded and not yet queued on the speech source.
extern int OpenAlBufferCounter;

// Logs "OpenAL error" (developer mode) when OpenAL reports an error; true when it did.
bool CheckAlError(const char* where);
// An OpenAL buffer of the plugin's context holding the WAV file at path; 0 on failure (with
// its log line) or before init_sound made the context.
ALuint Utils_load_wave(const char* path);
// An OpenAL buffer of the plugin's context holding sound; 0 on failure or without context.
ALuint SpeechAudio_LoadSound(const WaveSound& sound);
// Makes sure the speech source exists, loads the file into buffer slot index and counts it.
// False when nothing was loaded.
bool Utils_WavAddToBufferQueue(const char* path, int index);
// The same for a sound already read (the speech worker reads the reply's file).
bool SpeechAudio_AddSoundToBufferQueue(const WaveSound& sound, int index);
// Queues the loaded buffers on the speech source, starts it unless it is playing, and resets
// OpenAlBufferCounter to 0.
void SpeechAudio_PlayLoaded();
// Unqueues and deletes the buffers the speech source has played.
void SpeechAudio_ReleasePlayed();
// Stops the speech source and deletes every buffer queued on it or loaded for it.
void SpeechAudio_StopSpeech();
// True while the speech source plays.
bool SpeechAudio_IsPlaying();
// Deletes the speech source and its buffers, releases the radio-static player and destroys
// the context and closes the device init_sound made.
void SpeechAudio_Shutdown();
// The plugin's own context: null before init_sound and after shutdown. Never left current.
ALCcontext* SpeechAudio_Context();

// What the speech player holds now: its source (0 or 1) and its buffers, queued or loaded.
struct SpeechAudioHoldings {
    int sources = 0;
    int buffers = 0;
};
SpeechAudioHoldings SpeechAudio_Holdings();
