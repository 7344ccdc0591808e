// The production WebRTC engine: quorvel_rtc_engine.h over pion/webrtc v3,
// built as a c-shared library.
package main

/*
#cgo CFLAGS: -I${SRCDIR}/..
#include <stdlib.h>
#include "callbacks.h"
*/
import "C"

import (
	"encoding/binary"
	"encoding/json"
	"strings"
	"sync"
	"time"
	"unsafe"

	"github.com/pion/ice/v2"
	"github.com/pion/webrtc/v3"
	"github.com/pion/webrtc/v3/pkg/media"
)

const audioHeaderSize = 28

// The configuration as the client writes it.
type iceServer struct {
	URLs       interface{} `json:"urls"`
	Username   string      `json:"username"`
	Credential string      `json:"credential"`
}

type config struct {
	BundlePolicy int         `json:"BundlePolicy"`
	ICEServers   []iceServer `json:"ICEServers"`
	SDPSemantics int         `json:"SDPSemantics"`
}

type description struct {
	Type string `json:"type"`
	SDP  string `json:"sdp"`
}

// One connection: callbacks leave through one goroutine in order; deleted is
// set under cbMu, so none runs once DeleteConnection has returned.
type connection struct {
	key       int32
	pc        *webrtc.PeerConnection
	track     *webrtc.TrackLocalStaticSample
	mu        sync.Mutex
	cond      *sync.Cond
	queue     []func()
	lastState int32
	cbMu      sync.Mutex
	deleted   bool
}

var (
	tableMu    sync.Mutex
	table            = map[int32]*connection{}
	nextHandle int32 = 1
)

func lookup(handle C.int32_t) *connection {
	tableMu.Lock()
	defer tableMu.Unlock()
	return table[int32(handle)]
}

func (c *connection) post(f func()) {
	c.mu.Lock()
	c.queue = append(c.queue, f)
	c.mu.Unlock()
	c.cond.Signal()
}

func (c *connection) dispatch() {
	for {
		c.mu.Lock()
		for len(c.queue) == 0 {
			c.cond.Wait()
		}
		f := c.queue[0]
		c.queue = c.queue[1:]
		c.mu.Unlock()
		c.cbMu.Lock()
		if c.deleted {
			c.cbMu.Unlock()
			return
		}
		f()
		c.cbMu.Unlock()
	}
}

func (c *connection) emitData(slot int, data []byte) {
	key := c.key
	c.post(func() {
		if len(data) == 0 {
			C.qrtcEmitData(C.int(slot), C.int32_t(key), nil, 0)
			return
		}
		buffer := C.CBytes(data)
		C.qrtcEmitData(C.int(slot), C.int32_t(key), (*C.char)(buffer), C.int32_t(len(data)))
		C.free(buffer)
	})
}

func (c *connection) emitState(state int32) {
	key := c.key
	c.post(func() {
		if state == c.lastState {
			return
		}
		c.lastState = state
		C.qrtcEmitState(C.int32_t(key), C.int32_t(state))
	})
}

func urlsOf(value interface{}) []string {
	switch v := value.(type) {
	case string:
		return []string{v}
	case []interface{}:
		urls := []string{}
		for _, u := range v {
			if s, ok := u.(string); ok {
				urls = append(urls, s)
			}
		}
		return urls
	}
	return nil
}

// Read from the live environment: Go's own copy is taken when the library
// is loaded, before the program could set anything.
func loopbackOnly() bool {
	name := C.CString("QUORVEL_RTC_LOOPBACK_ONLY")
	defer C.free(unsafe.Pointer(name))
	value := C.getenv(name)
	return value != nil && C.GoString(value) == "1"
}

func newAPI() *webrtc.API {
	media := &webrtc.MediaEngine{}
	_ = media.RegisterDefaultCodecs()
	settings := webrtc.SettingEngine{}
	// Tests: only the loopback interface, no mDNS.
	if loopbackOnly() {
		settings.SetICEMulticastDNSMode(ice.MulticastDNSModeDisabled)
		settings.SetIncludeLoopbackCandidate(true)
		settings.SetInterfaceFilter(func(name string) bool { return name == "lo" })
		settings.SetNetworkTypes([]webrtc.NetworkType{webrtc.NetworkTypeUDP4})
	}
	return webrtc.NewAPI(webrtc.WithMediaEngine(media), webrtc.WithSettingEngine(settings))
}

func newConnection(key C.int32_t, configText []byte) (*connection, int32) {
	var cfg config
	if err := json.Unmarshal(configText, &cfg); err != nil {
		return nil, -1
	}
	rtc := webrtc.Configuration{BundlePolicy: webrtc.BundlePolicyMaxBundle}
	if cfg.SDPSemantics >= 0 && cfg.SDPSemantics <= 2 {
		rtc.SDPSemantics = webrtc.SDPSemantics(cfg.SDPSemantics)
	}
	for _, server := range cfg.ICEServers {
		entry := webrtc.ICEServer{URLs: urlsOf(server.URLs), Username: server.Username}
		if server.Credential != "" {
			entry.Credential = server.Credential
		}
		rtc.ICEServers = append(rtc.ICEServers, entry)
	}
	pc, err := newAPI().NewPeerConnection(rtc)
	if err != nil {
		return nil, -1
	}
	track, err := webrtc.NewTrackLocalStaticSample(
		webrtc.RTPCodecCapability{MimeType: webrtc.MimeTypeOpus, ClockRate: 48000, Channels: 2}, "audio", "quorvel")
	if err != nil {
		pc.Close()
		return nil, -1
	}
	if _, err = pc.AddTrack(track); err != nil {
		pc.Close()
		return nil, -1
	}
	c := &connection{key: int32(key), pc: pc, track: track}
	c.cond = sync.NewCond(&c.mu)
	go c.dispatch()
	pc.OnICECandidate(func(candidate *webrtc.ICECandidate) {
		if candidate == nil {
			return
		}
		text, err := json.Marshal(candidate.ToJSON())
		if err == nil {
			c.emitData(C.QRTC_SLOT_CANDIDATE, text)
		}
	})
	pc.OnConnectionStateChange(func(state webrtc.PeerConnectionState) { c.emitState(int32(state)) })
	pc.OnTrack(func(remote *webrtc.TrackRemote, _ *webrtc.RTPReceiver) {
		if remote.Kind() != webrtc.RTPCodecTypeAudio {
			return
		}
		go func() {
			for {
				packet, _, err := remote.ReadRTP()
				if err != nil {
					return
				}
				frame := make([]byte, audioHeaderSize+len(packet.Payload))
				binary.BigEndian.PutUint16(frame[0:], packet.SequenceNumber)
				binary.BigEndian.PutUint32(frame[2:], packet.Timestamp)
				binary.BigEndian.PutUint32(frame[6:], packet.SSRC)
				frame[10] = packet.PayloadType
				copy(frame[audioHeaderSize:], packet.Payload)
				c.emitData(C.QRTC_SLOT_AUDIO, frame)
			}
		}()
	})
	tableMu.Lock()
	handle := nextHandle
	nextHandle++
	table[handle] = c
	tableMu.Unlock()
	return c, handle
}

func result(handle int32, failed bool) C.int64_t {
	if failed {
		return C.int64_t(1) << 32
	}
	return C.int64_t(uint32(handle))
}

// The description leaves before SetLocalDescription starts gathering, so it
// always comes before the first candidate.
func publish(c *connection, local webrtc.SessionDescription) bool {
	text, err := json.Marshal(description{Type: local.Type.String(), SDP: local.SDP})
	if err != nil {
		return false
	}
	c.emitData(C.QRTC_SLOT_DESCRIPTION, text)
	return c.pc.SetLocalDescription(local) == nil
}

func remove(handle int32) {
	tableMu.Lock()
	c := table[handle]
	delete(table, handle)
	tableMu.Unlock()
	if c == nil {
		return
	}
	c.cbMu.Lock()
	c.deleted = true
	c.cbMu.Unlock()
	c.post(func() {}) // wakes the dispatcher so it ends
	go c.pc.Close()
}

//export Offer
func Offer(key C.int32_t, configText *C.char, configLength C.int64_t) C.int64_t {
	c, handle := newConnection(key, C.GoBytes(unsafe.Pointer(configText), C.int(configLength)))
	if c == nil {
		return result(-1, true)
	}
	offer, err := c.pc.CreateOffer(nil)
	if err != nil || !publish(c, offer) {
		remove(handle)
		return result(-1, true)
	}
	return result(handle, false)
}

//export Answer
func Answer(key C.int32_t, configText *C.char, configLength C.int64_t, offerText *C.char, offerLength C.int64_t) C.int64_t {
	c, handle := newConnection(key, C.GoBytes(unsafe.Pointer(configText), C.int(configLength)))
	if c == nil {
		return result(-1, true)
	}
	var remote description
	if err := json.Unmarshal(C.GoBytes(unsafe.Pointer(offerText), C.int(offerLength)), &remote); err != nil {
		remove(handle)
		return result(-1, true)
	}
	if err := c.pc.SetRemoteDescription(webrtc.SessionDescription{Type: webrtc.SDPTypeOffer, SDP: remote.SDP}); err != nil {
		remove(handle)
		return result(-1, true)
	}
	answer, err := c.pc.CreateAnswer(nil)
	if err != nil || !publish(c, answer) {
		remove(handle)
		return result(-1, true)
	}
	return result(handle, false)
}

//export SetAnswerSDP
func SetAnswerSDP(handle C.int32_t, answerText *C.char, answerLength C.int64_t) {
	c := lookup(handle)
	if c == nil {
		return
	}
	var remote description
	if json.Unmarshal(C.GoBytes(unsafe.Pointer(answerText), C.int(answerLength)), &remote) != nil {
		return
	}
	_ = c.pc.SetRemoteDescription(webrtc.SessionDescription{Type: webrtc.SDPTypeAnswer, SDP: remote.SDP})
}

//export AddIceCandidate
func AddIceCandidate(handle C.int32_t, candidateText *C.char, candidateLength C.int64_t) {
	c := lookup(handle)
	if c == nil {
		return
	}
	_ = c.pc.AddICECandidate(remoteCandidate(C.GoBytes(unsafe.Pointer(candidateText), C.int(candidateLength))))
}

// A remote candidate as the client hands it on: the JSON form that
// onIceCandidate gives, or the bare candidate line ("candidate:...", with or
// without "a="), which belongs to the one bundled audio m-line.
func remoteCandidate(text []byte) webrtc.ICECandidateInit {
	var candidate webrtc.ICECandidateInit
	if json.Unmarshal(text, &candidate) == nil {
		return candidate
	}
	mid := "0"
	index := uint16(0)
	line := strings.TrimPrefix(strings.TrimSpace(string(text)), "a=")
	return webrtc.ICECandidateInit{Candidate: line, SDPMid: &mid, SDPMLineIndex: &index}
}

//export SendAudioPacket
func SendAudioPacket(handle C.int32_t, packet *C.char, length C.int32_t, samples C.int32_t) {
	c := lookup(handle)
	if c == nil || length <= 0 {
		return
	}
	data := C.GoBytes(unsafe.Pointer(packet), C.int(length))
	duration := time.Duration(samples) * time.Second / 48000
	_ = c.track.WriteSample(media.Sample{Data: data, Duration: duration})
}

//export SendVideoPacket
func SendVideoPacket(handle C.int32_t, clockRate C.int32_t, frame C.QrtcGoBuffer) {
	// Calls carry audio only.
}

//export DeleteConnection
func DeleteConnection(handle C.int32_t) {
	remove(int32(handle))
}

func main() {}
