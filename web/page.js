// The page: it hands files to the engine (songlib_engine.js, the tools' own code in
// WebAssembly) and shows what the engine answers. Packing, checking, the messages, the C
// header and the WAV all come from the engine; the page only draws them, plays the samples
// and saves the downloads.
'use strict';

(function () {
  // What the user said the files are, as the engine numbers the kinds.
  const KIND = {any: 0, headers: 1, folder: 2, ringTones: 3, midi: 4};
  // A 16-bit sample s plays as s / 32768: every sample is a float exactly, and back again.
  const SAMPLE_SCALE = 32768;
  // Typing packs anew once the keys rest this long.
  const EDIT_PAUSE_MS = 150;
  // Files read ahead of the one being handed to the engine.
  const READ_AHEAD = 4;

  let engine = null;
  let saved = null;     // the workspace as the last change left it, to start an engine anew from
  let starting = null;  // the start of a new engine, when the last one stopped
  let state = null;
  let selected = -1;  // the slot shown below the list
  let playing = null;  // {context, source, start, notes, slot, frame}
  let audio = null;    // the AudioContext, made at the first play
  let editTimer = 0;

  const $ = (id) => document.getElementById(id);
  const encoder = new TextEncoder();

  // ---- The engine's calls ----

  // The engine stopped: it aborted (out of memory, most likely) or trapped, or had no memory
  // for what the page handed it. What it held is lost with it.
  class EngineStopped extends Error {}

  function stopped(error) {
    return error instanceof EngineStopped || error instanceof WebAssembly.RuntimeError ||
      error instanceof RangeError;
  }

  // Why the engine stopped, in a few words.
  function stopReason(error) {
    const said = String(error && error.message || error).replace(/\. Build with .*$/, '');
    return said === 'Aborted()' ? 'it ran out of memory, most likely' : said;
  }

  function withBytes(bytes, use, into = engine) {
    const at = into._malloc(Math.max(bytes.length, 1));
    // With its memory grown to the most it may have, the engine's malloc gives 0.
    if (!at) throw new EngineStopped('no memory for ' + bytes.length + ' bytes');
    into.HEAPU8.set(bytes, at);
    try {
      return use(at, bytes.length);
    } finally {
      into._free(at);
    }
  }

  function withText(text, use) {
    return withBytes(encoder.encode(text + '\0'), (at) => use(at));
  }

  function answer(pointer) {
    return JSON.parse(engine.UTF8ToString(pointer));
  }

  // The bytes of the download the engine made last.
  function engineBytes() {
    const at = engine._songlib_bytes();
    return engine.HEAPU8.slice(at, at + engine._songlib_bytes_size());
  }

  // Keeps the workspace as it is now: what a new engine starts from.
  function keep() {
    engine._songlib_workspace();
    saved = engineBytes();
  }

  // The engine's WebAssembly, which songlib_engine.js carries compressed: unpacked once, for
  // the first engine and for every engine started again.
  let engineWasm = null;
  async function newEngine() {
    if (!engineWasm) {
      const packed = Uint8Array.from(atob(songlibEngineWasm), (c) => c.charCodeAt(0));
      const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
      engineWasm = new Uint8Array(await new Response(stream).arrayBuffer());
    }
    return createSonglibEngine({ wasmBinary: engineWasm });
  }

  // An engine holding the snapshot `snapshot`, or nothing, drawn as the page's engine.
  async function startEngine(snapshot) {
    const next = await newEngine();
    if (snapshot && !withBytes(snapshot, (at, size) => next._songlib_restore(at, size), next)) {
      throw new EngineStopped('the songs could not be put back');
    }
    engine = next;
    update(answer(engine._songlib_state()));
    if (selected >= 0) showSong(true);
  }

  // Starts a new engine in place of one that stopped `why` ("taking in x.mid"), with the files
  // and messages of the last snapshot: the page goes on with the slots it had. Should that
  // fail too, the new engine starts empty.
  function restart(why, error) {
    if (starting) return starting;
    engine = null;
    stop();
    setPickers(false);
    const said = 'The engine stopped ' + why + ' (' + stopReason(error) + ')';
    $('engine-status').textContent = said + '; starting it again with the songs it had…';
    starting = (async () => {
      try {
        await startEngine(saved);
        $('engine-status').textContent = ready() + ' ' + said + ' and was started again with the songs it had.';
      } catch (e) {
        engine = null;
        saved = null;
        selected = -1;
        try {
          await startEngine(null);
        } catch (again) {
          engine = null;
          $('engine-status').textContent = said + ' and did not start again: ' + again;
          return;
        }
        $('engine-status').textContent = ready() + ' ' + said + ' and was started again without the songs ' +
          'it had (' + stopReason(e) + ').';
      }
      setPickers(true);
    })().finally(() => {
      starting = null;
    });
    return starting;
  }

  // Does `work`, which calls the engine; should the engine stop, starts it anew. While a new
  // engine starts, there is none to call.
  function guard(work, why) {
    if (!engine) return undefined;
    try {
      return work();
    } catch (e) {
      if (!stopped(e)) throw e;
      restart(why, e);
      return undefined;
    }
  }

  function setPickers(enabled) {
    for (const picker of document.querySelectorAll('input[type=file]')) picker.disabled = !enabled;
  }

  function ready() {
    return 'songpack ' + engine.UTF8ToString(engine._songlib_version()) + ', running in this browser.';
  }

  // ---- Taking files in ----

  async function takeIn(files, kind) {
    if (!files.length) return;
    if (starting) await starting;
    if (!engine) return;
    performance.mark('songlib-take-in-start');
    // The browser reads a few files ahead of the one it waits for, so that reading overlaps;
    // the bytes are kept until the engine has taken them in, to take each in again alone
    // should the engine stop on them.
    const read = [];
    const reads = [];
    for (let i = 0; i < files.length; ++i) {
      while (reads.length < Math.min(files.length, i + READ_AHEAD + 1)) {
        reads.push(files[reads.length].file.arrayBuffer());
      }
      read.push({path: files[i].path, bytes: new Uint8Array(await reads[i])});
      reads[i] = null;
    }
    let messages;
    try {
      messages = intake(read, kind);
    } catch (e) {
      if (!stopped(e)) throw e;
      messages = await intakeAfterStop(read, kind, e);
    }
    showMessages($('intake-messages'), messages);
    guard(() => {
      update(answer(engine._songlib_state()));
      // The editor takes the source anew: a folder may have replaced the one it held.
      if (state.slots.length) select(selected < 0 ? 0 : Math.min(selected, state.slots.length - 1));
    }, 'drawing the slots');
    // What a benchmark reads: from the files handed over to the slots drawn.
    performance.measure('songlib-take-in', 'songlib-take-in-start');
  }

  // Hands `read` to the engine and takes them in; what the engine said of them.
  function intake(read, kind) {
    for (const {path, bytes} of read) {
      // Written straight where the engine keeps it: copied into the engine once.
      const at = withText(path, (pathAt) => engine._songlib_stage(pathAt, bytes.length));
      if (!at) throw new EngineStopped('no memory for ' + bytes.length + ' bytes');
      engine.HEAPU8.set(bytes, at);
    }
    performance.mark('songlib-engine-start');
    const report = answer(engine._songlib_take_in(kind));
    // What a benchmark reads as the engine's share: taking the files in and packing them.
    performance.measure('songlib-engine', 'songlib-engine-start');
    keep();
    return report.messages;
  }

  // The engine stopped on `read`: once it is started anew with the songs it had, each file is
  // taken in on its own, so that one that stops it again is told apart from the others. A
  // folder's files come in together, or not at all.
  async function intakeAfterStop(read, kind, error) {
    await restart('taking in ' + (read.length === 1 ? read[0].path : read.length + ' files'), error);
    const list = read.find(({path}) => path.split('/').pop() === '!flist');
    const folder = list && (kind === KIND.any || kind === KIND.folder);
    if (folder || read.length === 1) return [leftOut(folder ? list.path : read[0].path, error)];
    const messages = [];
    for (const file of read.slice().sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0))) {
      if (!engine) {
        messages.push(leftOut(file.path, error));
        continue;
      }
      try {
        messages.push(...intake([file], kind));
      } catch (e) {
        if (!stopped(e)) throw e;
        messages.push(leftOut(file.path, e));
        await restart('taking in ' + file.path, e);
      }
    }
    return messages;
  }

  function leftOut(path, error) {
    return {text: path + ': left out: the engine stopped on it (' + stopReason(error) +
      '); it was started again with the songs it had', kind: 'error'};
  }

  function pickedFiles(input) {
    return Array.from(input.files, (file) => ({path: file.webkitRelativePath || file.name, file}));
  }

  // Every file below a dropped folder, with its path from the drop.
  async function entryFiles(entry) {
    if (entry.isFile) {
      const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
      return [{path: entry.fullPath.replace(/^\//, ''), file}];
    }
    const reader = entry.createReader();
    const found = [];
    for (;;) {
      const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
      if (!batch.length) break;
      for (const child of batch) found.push(...await entryFiles(child));
    }
    return found;
  }

  async function droppedFiles(transfer) {
    const entries = Array.from(transfer.items || [], (item) => item.webkitGetAsEntry && item.webkitGetAsEntry())
      .filter(Boolean);
    if (!entries.length) return Array.from(transfer.files, (file) => ({path: file.name, file}));
    const files = [];
    for (const entry of entries) files.push(...await entryFiles(entry));
    return files;
  }

  // ---- Drawing what the engine says ----

  // Shows `messages`, each {text, kind}, as the items of `list`.
  function showMessages(list, messages) {
    list.replaceChildren(...messages.map((message) => {
      const item = document.createElement('li');
      item.className = message.kind;
      item.textContent = message.text;
      return item;
    }));
  }

  // What songlib import said of the slot's song, songpack of its source, songlib check of it.
  function slotMessages(slot) {
    return slot.import_messages.concat(slot.build_messages, slot.check_messages);
  }

  function button(label, action, slot, name) {
    const element = document.createElement('button');
    element.type = 'button';
    element.textContent = label;
    element.dataset.action = action;
    element.dataset.slot = slot;
    element.setAttribute('aria-label', label + ' slot ' + slot + ', ' + name);
    return element;
  }

  function slotItem(slot) {
    const item = document.createElement('li');
    item.dataset.slot = slot.slot;
    item.className = slot.slot === selected ? 'slot selected' : 'slot';
    const head = document.createElement('div');
    head.className = 'slot-head';
    const title = document.createElement('span');
    title.className = 'slot-title';
    const name = slot.name || '(no name)';
    title.textContent = slot.slot + ' ' + name;
    if (slot.group) {
      const voice = document.createElement('span');
      voice.className = 'slot-voice';
      voice.textContent = 'voice ' + slot.voice + ' of ' + slot.group;
      title.append(' ', voice);
    }
    const size = document.createElement('span');
    size.className = 'slot-size';
    size.textContent = slot.packed ? (slot.length - 1) + ' bytes' : 'not packed';
    head.append(title, size, button('Show', 'show', slot.slot, name), button('Play', 'play', slot.slot, name),
        button('Remove', 'remove', slot.slot, name));
    item.append(head);
    const messages = slotMessages(slot);
    if (messages.length) {
      const list = document.createElement('ul');
      list.className = 'messages';
      showMessages(list, messages);
      item.append(list);
    }
    return item;
  }

  // Redraws the list and the library, keeping the focus on the control it was on.
  function update(next) {
    state = next;
    const focused = document.activeElement;
    const focus = focused && focused.dataset && focused.dataset.action ?
      {action: focused.dataset.action, slot: focused.dataset.slot} : null;

    $('slot-meter').value = state.slots_used;
    $('slot-count').textContent = state.slots_used + ' of ' + state.slot_limit;
    $('byte-meter').value = Math.min(state.bytes_used, state.byte_limit);
    $('byte-count').textContent = state.bytes_used.toLocaleString('en') + ' of ' +
      state.byte_limit.toLocaleString('en');
    // The check's verdict and summary make one line; what is wrong is listed below it.
    const general = state.build_messages.concat(state.check_messages);
    const verdict = general.filter((message) => message.kind === 'info').map((message) => message.text);
    $('library-summary').textContent = verdict.length ? 'songlib check: ' + verdict.join('; ') :
      state.has_library ? state.summary : state.slots.length ? 'songpack wrote no library.' : '';
    showMessages($('library-messages'), general.filter((message) => message.kind !== 'info'));
    $('download-library').disabled = !state.has_library;
    $('download-header').disabled = !state.has_library;
    $('clear-all').disabled = !state.slots.length;
    $('no-songs').hidden = state.slots.length > 0;
    $('slots').replaceChildren(...state.slots.map(slotItem));
    if (focus) {
      const again = $('slots').querySelector(`button[data-action="${focus.action}"][data-slot="${focus.slot}"]`);
      if (again) again.focus();
    }
    if (selected >= state.slots.length) selected = state.slots.length - 1;
    if (selected < 0) {
      $('song').hidden = true;
    } else {
      showSong(false);
    }
  }

  function songText(view) {
    const text = $('song-text');
    text.replaceChildren(...view.pieces.map((piece) => {
      const span = document.createElement('span');
      span.textContent = piece.text;
      if (piece.note >= 0) span.dataset.note = piece.note;
      if (piece.wrong) span.className = 'wrong';
      return span;
    }));
  }

  // Shows the selected slot; `withSource` puts its source in the editor too, which typing
  // in it must not do.
  function showSong(withSource) {
    const song = answer(engine._songlib_song(selected));
    if (!song) return;
    $('song').hidden = false;
    $('song-title').textContent = 'Slot ' + song.slot + ': ' + (song.name || '(no name)') +
      (song.group ? ', voice ' + song.group.voice + ' of ' + song.group.name + ' (' +
        song.group.voices.length + ' voices, played together)' : '');
    const view = song.view;
    // A voice of a group is shown with the others, each voice in its colour.
    $('piano-roll').innerHTML = view.ok ? (song.group ? song.group.piano_roll : view.piano_roll) : '';
    $('piano-roll').hidden = !view.ok;
    songText(view);
    $('song-problem').textContent = view.problem;
    $('play').disabled = !view.ok || !state.has_library;
    $('download-wav').disabled = !view.ok || !state.has_library;
    $('source-label').textContent = 'Source: ' + song.source;
    const editor = $('source-editor');
    if (withSource) {
      editor.value = song.source_text;
      editor.readOnly = !song.editable;
      $('source-note').textContent = song.editable ? 'Changes pack the library anew as you type.' :
        'This source is not UTF-8 text: change it in your own editor and add it again.';
    }
    const slot = state.slots[selected];
    showMessages($('source-messages'), slotMessages(slot));
    for (const item of $('slots').children) {
      item.classList.toggle('selected', Number(item.dataset.slot) === selected);
    }
  }

  function select(slot) {
    stop();
    selected = slot;
    showSong(true);
  }

  // Show: the song comes into view with the focus on its title, from where the link after it
  // leads to the editor. On a phone the song lies screens below the slot.
  function show(slot) {
    select(slot);
    $('song').scrollIntoView({block: 'start'});
    $('song-title').focus({preventScroll: true});
  }

  // ---- Playing ----

  // The WAV's 16-bit samples as an AudioBuffer of the WAV's own rate.
  function songBuffer(context, wav, info) {
    const view = new DataView(wav.buffer, wav.byteOffset, wav.byteLength);
    const buffer = context.createBuffer(1, Math.max(info.samples, 1), info.rate);
    const channel = buffer.getChannelData(0);
    for (let i = 0; i < info.samples; ++i) channel[i] = view.getInt16(info.offset + 2 * i, true) / SAMPLE_SCALE;
    return buffer;
  }

  function connectSong(context, buffer) {
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(context.destination);
    return source;
  }

  function render(slot) {
    const info = answer(engine._songlib_render(slot));
    return {info, wav: info.ok ? engineBytes() : null};
  }

  function light(note, bar) {
    for (const old of document.querySelectorAll('.playing')) old.classList.remove('playing');
    if (note < 0) return;
    const span = $('song-text').querySelector(`[data-note="${note}"]`);
    if (span) span.classList.add('playing');
    const bars = $('piano-roll').querySelectorAll('rect.note');
    if (bar >= 0 && bars[bar]) {
      bars[bar].classList.add('playing');
      const roll = $('piano-roll');
      const x = bars[bar].getBoundingClientRect().left - roll.getBoundingClientRect().left;
      if (x < 0 || x > roll.clientWidth - 40) roll.scrollLeft += x - roll.clientWidth / 3;
    }
  }

  // The index of the note of `notes` that sounds at `t`, or -1.
  function sounding(notes, t) {
    let index = -1;
    for (let i = 0; i < notes.length; ++i) {
      if (t >= notes[i].start && t < notes[i].start + notes[i].seconds) index = i;
    }
    return index;
  }

  // A group plays all its voices: each voice's sounding note is lit in the roll, and the
  // slot's own in the text.
  function followGroup(t) {
    const group = playing.group;
    const lit = group.voices.map((voice) => sounding(voice.notes, t));
    const key = lit.join(',');
    if (key === playing.note) return;
    playing.note = key;
    for (const old of document.querySelectorAll('.playing')) old.classList.remove('playing');
    group.voices.forEach((voice, v) => {
      if (lit[v] < 0) return;
      if (voice.voice === group.voice) {
        const span = $('song-text').querySelector(`[data-note="${lit[v]}"]`);
        if (span) span.classList.add('playing');
      }
      for (const bar of $('piano-roll').querySelectorAll(
          `rect.note[data-voice="${voice.voice}"][data-note="${lit[v]}"]`)) {
        bar.classList.add('playing');
      }
    });
    const first = $('piano-roll').querySelector('rect.note.playing');
    if (first) {
      const roll = $('piano-roll');
      const x = first.getBoundingClientRect().left - roll.getBoundingClientRect().left;
      if (x < 0 || x > roll.clientWidth - 40) roll.scrollLeft += x - roll.clientWidth / 3;
    }
  }

  function follow() {
    if (!playing) return;
    const t = playing.context.currentTime - playing.start;
    if (playing.group) {
      followGroup(t);
      playing.frame = requestAnimationFrame(follow);
      return;
    }
    const notes = playing.notes;
    let index = -1;
    for (let i = 0; i < notes.length; ++i) {
      if (t >= notes[i].start && t < notes[i].start + notes[i].seconds) index = i;
    }
    if (index !== playing.note) {
      playing.note = index;
      light(index, index >= 0 ? notes[index].bar : -1);
    }
    playing.frame = requestAnimationFrame(follow);
  }

  function play(slot) {
    if (slot !== selected) select(slot);
    stop();
    const {info, wav} = render(slot);
    if (!info.ok) {
      $('play-status').textContent = info.problem;
      return;
    }
    const song = answer(engine._songlib_song(slot));
    audio = audio || new AudioContext();
    audio.resume();
    const source = connectSong(audio, songBuffer(audio, wav, info));
    const start = audio.currentTime + 0.05;
    source.start(start);
    playing = {context: audio, source, start, notes: song.view.notes, group: song.group, note: -2,
      frame: 0};
    source.onended = () => {
      if (playing && playing.source === source) stop();
    };
    $('play-status').textContent = 'Playing ' + (song.group ? song.group.name + ', ' +
      song.group.voices.length + ' voices together' : song.name || 'slot ' + slot) + '.';
    $('stop').disabled = false;
    follow();
  }

  function stop() {
    if (!playing) return;
    const ending = playing;
    playing = null;
    cancelAnimationFrame(ending.frame);
    try {
      ending.source.stop();
    } catch (e) {
      // It had ended already.
    }
    light(-1, -1);
    $('play-status').textContent = 'Stopped.';
    $('stop').disabled = true;
    if (document.activeElement === null || document.activeElement === document.body) $('play').focus();
  }

  // ---- Downloads ----

  function save(bytes, name, type) {
    const url = URL.createObjectURL(new Blob([bytes], {type}));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  function download(made, type, problem) {
    problem.textContent = made.ok ? '' : made.problem;
    if (made.ok) save(engineBytes(), made.name, type);
  }

  // ---- Wiring ----

  function wire() {
    $('pick-headers').addEventListener('change', (e) => takeIn(pickedFiles(e.target), KIND.headers)
      .finally(() => { e.target.value = ''; }));
    $('pick-folder').addEventListener('change', (e) => takeIn(pickedFiles(e.target), KIND.folder)
      .finally(() => { e.target.value = ''; }));
    $('pick-tones').addEventListener('change', (e) => takeIn(pickedFiles(e.target), KIND.ringTones)
      .finally(() => { e.target.value = ''; }));
    $('pick-midi').addEventListener('change', (e) => takeIn(pickedFiles(e.target), KIND.midi)
      .finally(() => { e.target.value = ''; }));
    document.addEventListener('dragover', (e) => {
      e.preventDefault();
      document.body.classList.add('dragging');
    });
    document.addEventListener('dragleave', (e) => {
      if (!e.relatedTarget) document.body.classList.remove('dragging');
    });
    document.addEventListener('drop', async (e) => {
      e.preventDefault();
      document.body.classList.remove('dragging');
      await takeIn(await droppedFiles(e.dataTransfer), KIND.any);
    });

    $('slots').addEventListener('click', (e) => {
      const target = e.target.closest('button[data-action]');
      if (!target) return;
      const slot = Number(target.dataset.slot);
      if (target.dataset.action === 'show') {
        guard(() => show(slot), 'showing slot ' + slot);
      } else if (target.dataset.action === 'play') {
        guard(() => play(slot), 'playing slot ' + slot);
      } else if (target.dataset.action === 'remove') {
        guard(() => remove(slot), 'removing slot ' + slot);
      }
    });
    // A skip link moves the focus itself: following a link to a fragment alone would not
    // put the focus on an element that is not a control.
    for (const link of document.querySelectorAll('a.skip')) {
      link.addEventListener('click', (e) => {
        e.preventDefault();
        const target = $(link.getAttribute('href').slice(1));
        target.scrollIntoView({block: 'nearest'});
        target.focus({preventScroll: true});
      });
    }
    $('play').addEventListener('click', () => guard(() => play(selected), 'playing slot ' + selected));
    $('stop').addEventListener('click', () => {
      stop();
      $('play').focus();
    });
    document.addEventListener('keydown', (e) => {
      if (e.key === 'Escape' && playing) stop();
    });
    $('download-library').addEventListener('click', () => guard(() =>
      download(answer(engine._songlib_library()), 'application/octet-stream', $('download-problem')),
    'making songlib.dat'));
    $('download-header').addEventListener('click', () => guard(() =>
      download(answer(engine._songlib_header()), 'text/x-c', $('download-problem')), 'making songlib.h'));
    $('download-wav').addEventListener('click', () => guard(() => {
      const {info} = render(selected);
      download(info, 'audio/wav', $('play-status'));
    }, 'rendering slot ' + selected));
    $('clear-all').addEventListener('click', () => guard(() => {
      stop();
      selected = -1;
      update(answer(engine._songlib_clear()));
      keep();
      showMessages($('intake-messages'), [{text: 'all songs removed', kind: 'info'}]);
      $('pick-headers').focus();
    }, 'removing the songs'));
    $('source-editor').addEventListener('input', () => {
      clearTimeout(editTimer);
      editTimer = setTimeout(edit, EDIT_PAUSE_MS);
    });
  }

  function edit() {
    if (selected < 0) return;
    guard(() => {
      stop();
      const bytes = encoder.encode($('source-editor').value);
      update(withBytes(bytes, (at, size) => answer(engine._songlib_edit_source(selected, at, size))));
      keep();
    }, 'packing the edited source');
  }

  function remove(slot) {
    stop();
    if (selected >= slot && selected > 0) --selected;
    update(answer(engine._songlib_remove_slot(slot)));
    keep();
    if (selected >= 0) showSong(true);
    const next = $('slots').querySelector(`button[data-action="remove"][data-slot="${Math.min(slot, state.slots.length - 1)}"]`);
    (next || $('clear-all')).focus();
  }

  async function start() {
    wire();
    try {
      engine = await newEngine();
    } catch (e) {
      $('engine-status').textContent = 'The engine did not load: ' + e;
      return;
    }
    update(answer(engine._songlib_state()));
    setPickers(true);
    $('engine-status').textContent = ready();
    performance.mark('songlib-ready');
    document.body.dataset.ready = 'true';
    window.dispatchEvent(new Event('songlib-ready'));
  }

  // For the tests and the benchmark: the page's own ways of turning a WAV into sound.
  // The engine itself, for the tests that make it run out of memory and the benchmark
  // that measures its memory.
  window.songlibPage = {songBuffer, connectSong, render, state: () => state, engine: () => engine};
  start();
})();
