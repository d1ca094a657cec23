-- A headless Ardour session with the dummy audio backend: the plug-in named by QUILO_PLUGIN on a
-- MIDI track, a chord held into the track while the transport rolls, and every note-on that
-- leaves the plug-in printed as "note <sample> <key> <velocity> <channel>".
-- QUILO_STEP chooses what happens around it:
--   play     (the default) a new session in QUILO_SESSION, closed unsaved
--   save     a new session in which Ardour first sets the parameter titled QUILO_PARAMETER to the
--            value QUILO_VALUE, as a user's edit of it would; saved after playing
--   reopen   the session that "save" left, opened in a new Ardour process and played again
local plugin = os.getenv ("QUILO_PLUGIN")
local folder = os.getenv ("QUILO_SESSION")
local seconds = tonumber (os.getenv ("QUILO_SECONDS") or "3")
local step = os.getenv ("QUILO_STEP") or "play"

AudioEngine:set_backend ("None (Dummy)", "", "")
if AudioEngine:start (false) ~= 0 then print ("error: the dummy backend did not start") os.exit (1) end

local track, capture
if step == "reopen" then
	if not load_session (folder, "quilo") then print ("error: the saved session did not open") os.exit (1) end
	track = Session:route_by_name ("Arpeggio")
	if track:isnil () then print ("error: the saved session has no track Arpeggio") os.exit (1) end
	print ("ready: " .. track:nth_plugin (0):display_name () .. " on the reopened MIDI track")
	capture = track:nth_plugin (1)
	if capture:isnil () or capture:display_name () ~= "Quilo Note Capture" then
		print ("error: the note capture did not come back after the plug-in") os.exit (1)
	end
	-- The session was saved where its transport stopped; this run plays from the start as the first did.
	Session:goto_start (false)
	ARDOUR.LuaAPI.usleep (200000)
else
	create_session (folder, "quilo", 48000)
	-- The new session's own set-up runs on for a moment; a track made during it can break Ardour.
	ARDOUR.LuaAPI.usleep (1000000)

	local info = ARDOUR.LuaAPI.new_plugin_info (plugin, ARDOUR.PluginType.VST3)
	if info:isnil () then print ("error: Ardour does not know the plug-in " .. plugin) os.exit (1) end
	local tracks = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
		ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), true, info, nil, nil, 1, "Arpeggio",
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false, false)
	if tracks:size () ~= 1 then print ("error: no MIDI track") os.exit (1) end
	track = tracks:front ()
	print ("ready: " .. track:nth_plugin (0):display_name () .. " on a MIDI track")

	capture = ARDOUR.LuaAPI.new_plugin (Session, "Quilo Note Capture", ARDOUR.PluginType.Lua, "")
	if capture:isnil () or track:add_processor_by_index (capture, 1, nil, true) ~= 0 then
		print ("error: the note capture could not follow the plug-in") os.exit (1)
	end
end

if step == "save" then
	-- Ardour's own control of the parameter, found by its title; the host hands the value to the
	-- plug-in with the next block.
	local title = os.getenv ("QUILO_PARAMETER")
	local value = tonumber (os.getenv ("QUILO_VALUE"))
	local quilo = track:nth_plugin (0)
	local plug = quilo:to_insert ():plugin (0)
	local index = -1
	for i = 0, plug:parameter_count () - 1 do
		if plug:parameter_label (i) == title then index = i break end
	end
	if index < 0 then print ("error: Ardour shows no parameter " .. title) os.exit (1) end
	if not ARDOUR.LuaAPI.set_processor_param (quilo, index, value) then
		print ("error: Ardour did not set " .. title) os.exit (1)
	end
	ARDOUR.LuaAPI.usleep (200000)
	print (string.format ("set: %s = %g", title, ARDOUR.LuaAPI.get_processor_param (quilo, index)))
end

-- C3 E3 G3 on channel 1, held from the start.
local midi_track = track:to_track ():to_midi_track ()
for _, key in ipairs ({ 48, 52, 55 }) do
	local parser = ARDOUR.RawMidiParser ()
	for _, byte in ipairs ({ 0x90, key, 100 }) do parser:process_byte (byte) end
	if not midi_track:write_immediate_event (Evoral.EventType.MIDI_EVENT, parser:buffer_size (), parser:midi_buffer ()) then
		print ("error: the track took no note") os.exit (1)
	end
end

Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (math.floor (seconds * 1000000))
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (200000)

local notes = capture:to_insert ():plugin (0):to_luaproc ():shmem ():to_int (0):array ()
for n = 0, notes[1] - 1 do
	print (string.format ("note %d %d %d %d", notes[2 + 4 * n], notes[3 + 4 * n], notes[4 + 4 * n], notes[5 + 4 * n]))
end
print ("notes: " .. notes[1])
if step == "save" then
	if Session:save_state ("", false, false, false, false, false) ~= 0 then print ("error: the session was not saved") os.exit (1) end
	print ("saved: " .. folder)
end
close_session ()
